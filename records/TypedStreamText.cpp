// A typedstream is a header (streamer version 4, the signature "streamtyped" of a little-endian
// archive, the system version) followed by the archived objects. A class is introduced by the
// "new" tag 0x84 and its name as a counted string; a string's bytes follow the type encoding
// "+" (again 0x84 and a counted string) as a count and the bytes. Counts are integers: one
// byte below 0x80, or the tag 0x81 and two bytes, or 0x82 and four bytes, little-endian and
// signed. Instead of walking every object, the reader looks for the class names in the form a
// new class takes and reads the string that follows them; every count is checked against what
// is left.
#include "records/TypedStreamText.h"

#include "records/ColumnValues.h"

#include <array>
#include <cstdint>

namespace lumidex {

namespace {

constexpr unsigned char streamerVersion = 4;
constexpr std::string_view signature = "streamtyped";
constexpr unsigned char newTag = 0x84;
constexpr unsigned char twoByteTag = 0x81;
constexpr unsigned char fourByteTag = 0x82;

class Cursor
{
public:
    explicit Cursor(std::string_view bytes)
        : m_bytes(bytes)
    { }

    std::size_t position() const { return m_position; }
    std::size_t left() const { return m_bytes.size() - m_position; }

    bool byte(unsigned char& value)
    {
        if (left() < 1) {
            return false;
        }
        value = static_cast<unsigned char>(m_bytes[m_position++]);
        return true;
    }

    // A count: a non-negative integer in any of the three widths.
    bool count(std::size_t& value)
    {
        unsigned char tag = 0;
        if (!byte(tag)) {
            return false;
        }
        if (tag < 0x80) {
            value = tag;
            return true;
        }
        const std::size_t width = tag == twoByteTag ? 2 : tag == fourByteTag ? 4 : 0;
        if (width == 0 || left() < width) {
            return false;
        }
        std::uint32_t raw = 0;
        for (std::size_t index = 0; index < width; ++index) {
            raw |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_bytes[m_position + index]))
                << (8 * index);
        }
        m_position += width;
        // The top bit of either width is the sign: a negative count is no count.
        if ((raw >> (8 * width - 1)) & 1u) {
            return false;
        }
        value = raw;
        return true;
    }

    bool text(std::size_t length, std::string_view& value)
    {
        if (length > left()) {
            return false;
        }
        value = m_bytes.substr(m_position, length);
        m_position += length;
        return true;
    }

    // Moves past the next place from here where `pattern` starts and ends; false when there is
    // none.
    bool skipPast(std::string_view pattern)
    {
        const std::size_t found = m_bytes.find(pattern, m_position);
        if (found == std::string_view::npos) {
            return false;
        }
        m_position = found + pattern.size();
        return true;
    }

    // Moves past the first class introduced from here whose name is one of `names`.
    template <std::size_t Count>
    bool skipPastClass(const std::array<std::string_view, Count>& names)
    {
        std::size_t nearest = std::string_view::npos;
        std::size_t nearestEnd = 0;
        for (const std::string_view name : names) {
            std::string introduction {static_cast<char>(newTag), static_cast<char>(name.size())};
            introduction.append(name);
            const std::size_t found = m_bytes.find(introduction, m_position);
            if (found < nearest) {
                nearest = found;
                nearestEnd = found + introduction.size();
            }
        }
        if (nearest == std::string_view::npos) {
            return false;
        }
        m_position = nearestEnd;
        return true;
    }

private:
    std::string_view m_bytes;
    std::size_t m_position = 0;
};

bool readHeader(Cursor& cursor)
{
    unsigned char version = 0;
    std::size_t length = 0;
    std::string_view name;
    std::size_t systemVersion = 0;
    return cursor.byte(version) && version == streamerVersion && cursor.count(length) &&
        cursor.text(length, name) && name == signature && cursor.count(systemVersion);
}

} // namespace

std::optional<std::string> typedStreamText(std::string_view archive)
{
    if (archive.size() > maxTypedStreamBytes) {
        return std::nullopt;
    }
    Cursor cursor(archive);
    static constexpr std::array<std::string_view, 2> attributedClasses = {"NSAttributedString",
                                                                          "NSMutableAttributedString"};
    static constexpr std::array<std::string_view, 2> stringClasses = {"NSString", "NSMutableString"};
    // The type encoding "+" of a string's bytes, introduced as a new shared string.
    static constexpr std::string_view stringBytesType = "\x84\x01+";
    std::size_t length = 0;
    std::string_view text;
    if (!readHeader(cursor) || !cursor.skipPastClass(attributedClasses) ||
        !cursor.skipPastClass(stringClasses) || !cursor.skipPast(stringBytesType) || !cursor.count(length) ||
        !cursor.text(length, text)) {
        return std::nullopt;
    }
    return std::string(text);
}

namespace {

int hexDigit(char character)
{
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    if (character >= 'A' && character <= 'F') {
        return character - 'A' + 10;
    }
    return -1;
}

} // namespace

std::string attributedBodyText(const char* hex)
{
    const std::size_t hexLength = std::char_traits<char>::length(hex);
    if (hexLength / 2 > maxTypedStreamBytes || hexLength % 2 != 0) {
        return std::string(unreadableMessageText);
    }
    std::string archive(hexLength / 2, '\0');
    for (std::size_t index = 0; index < archive.size(); ++index) {
        const int high = hexDigit(hex[2 * index]);
        const int low = hexDigit(hex[2 * index + 1]);
        if (high < 0 || low < 0) {
            return std::string(unreadableMessageText);
        }
        archive[index] = static_cast<char>(high * 16 + low);
    }
    const std::optional<std::string> text = typedStreamText(archive);
    if (!text) {
        return archive.empty() ? std::string() : std::string(unreadableMessageText);
    }
    // Read up to a NUL, as the text column's value would be.
    return columnText(text->c_str());
}

} // namespace lumidex
