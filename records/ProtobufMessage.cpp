// The wire format: each field is a varint key (field number << 3 | wire type) followed by a
// varint (type 0), eight bytes (1), a varint length and that many bytes (2), the fields of a
// group up to its end key (3 and 4), or four bytes (5).
#include "records/ProtobufMessage.h"

#include <vector>

namespace lumidex {

namespace {

constexpr std::uint64_t largestFieldNumber = (1u << 29) - 1;
constexpr std::size_t deepestGroup = 64;

class WireReader
{
public:
    explicit WireReader(std::string_view bytes)
        : m_bytes(bytes)
    { }

    bool atEnd() const { return m_position == m_bytes.size(); }

    // A varint of at most ten bytes whose value fits 64 bits.
    std::optional<std::uint64_t> varint()
    {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (atEnd()) {
                return std::nullopt;
            }
            const auto byte = static_cast<unsigned char>(m_bytes[m_position++]);
            if (shift == 63 && byte > 1) {
                return std::nullopt;
            }
            value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) {
                return value;
            }
        }
        return std::nullopt;
    }

    std::optional<std::string_view> bytes(std::uint64_t count)
    {
        if (count > m_bytes.size() - m_position) {
            return std::nullopt;
        }
        const std::string_view taken = m_bytes.substr(m_position, static_cast<std::size_t>(count));
        m_position += static_cast<std::size_t>(count);
        return taken;
    }

private:
    std::string_view m_bytes;
    std::size_t m_position = 0;
};

} // namespace

std::optional<std::string_view> lengthDelimitedField(std::string_view message, std::uint32_t fieldNumber)
{
    WireReader reader(message);
    std::optional<std::string_view> found;
    std::vector<std::uint64_t> openGroups;
    while (!reader.atEnd()) {
        const std::optional<std::uint64_t> key = reader.varint();
        if (!key) {
            return std::nullopt;
        }
        const std::uint64_t number = *key >> 3;
        if (number == 0 || number > largestFieldNumber) {
            return std::nullopt;
        }
        bool wellFormed = true;
        switch (*key & 7) {
        case 0:
            wellFormed = reader.varint().has_value();
            break;
        case 1:
            wellFormed = reader.bytes(8).has_value();
            break;
        case 2: {
            const std::optional<std::uint64_t> length = reader.varint();
            const std::optional<std::string_view> payload = length ? reader.bytes(*length) : std::nullopt;
            wellFormed = payload.has_value();
            if (wellFormed && !found && openGroups.empty() && number == fieldNumber) {
                found = payload;
            }
            break;
        }
        case 3:
            wellFormed = openGroups.size() < deepestGroup;
            openGroups.push_back(number);
            break;
        case 4:
            wellFormed = !openGroups.empty() && openGroups.back() == number;
            if (wellFormed) {
                openGroups.pop_back();
            }
            break;
        case 5:
            wellFormed = reader.bytes(4).has_value();
            break;
        default:
            wellFormed = false;
            break;
        }
        if (!wellFormed) {
            return std::nullopt;
        }
    }
    if (!openGroups.empty()) {
        return std::nullopt;
    }
    return found;
}

} // namespace lumidex
