// A typedstream is a header (streamer version 4, the signature "streamtyped" of a little-endian
// archive, the system version) followed by the archived objects. A class is introduced by the
// "new" tag 0x84 and its name as a counted string; a string's bytes follow the type encoding
// "+" (again 0x84 and a counted string) as a count and the bytes. Counts are integers: one
// byte below 0x80, or the tag 0x81 and two bytes, or 0x82 and four bytes, little-endian and
// signed. Instead of walking every object, the reader looks for the class names in the form a
// new class takes and reads the string that follows them; every count is checked against what
// is left.
#include "records/TypedStreamText.h"

#include "platform/Text.h"
#include "records/HexBytes.h"

#include <array>
#include <cstdint>
#include <string_view>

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

    // Moves past the first class introduced from here by one of `introductions` (each the new
    // tag, the name's length and the name): every introduction starts with the tag, so one walk
    // over the tags finds the nearest.
    template <std::size_t Count>
    bool skipPastClass(const std::array<std::string_view, Count>& introductions)
    {
        for (std::size_t tag = m_bytes.find(static_cast<char>(newTag), m_position);
             tag != std::string_view::npos; tag = m_bytes.find(static_cast<char>(newTag), tag + 1)) {
            const std::string_view here = m_bytes.substr(tag);
            for (const std::string_view introduction : introductions) {
                if (here.starts_with(introduction)) {
                    m_position = tag + introduction.size();
                    return true;
                }
            }
        }
        return false;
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

// A class's introduction: the new tag, the length of its name and the name.
template <std::size_t Length>
constexpr std::array<char, Length + 1> classIntroduction(const char (&name)[Length])
{
    std::array<char, Length + 1> introduction {};
    introduction[0] = static_cast<char>(newTag);
    introduction[1] = static_cast<char>(Length - 1);
    for (std::size_t index = 0; index + 1 < Length; ++index) {
        introduction[index + 2] = name[index];
    }
    return introduction;
}

template <std::size_t Length>
constexpr std::string_view viewOf(const std::array<char, Length>& bytes)
{
    return {bytes.data(), bytes.size()};
}

constexpr auto attributedStringIntroduction = classIntroduction("NSAttributedString");
constexpr auto mutableAttributedStringIntroduction = classIntroduction("NSMutableAttributedString");
constexpr auto stringIntroduction = classIntroduction("NSString");
constexpr auto mutableStringIntroduction = classIntroduction("NSMutableString");

// The archived string's bytes within `archive`, as typedStreamText gives them.
std::optional<std::string_view> typedStreamBytes(std::string_view archive)
{
    if (archive.size() > maxTypedStreamBytes) {
        return std::nullopt;
    }
    Cursor cursor(archive);
    static constexpr std::array<std::string_view, 2> attributedClasses = {
        viewOf(attributedStringIntroduction), viewOf(mutableAttributedStringIntroduction)};
    static constexpr std::array<std::string_view, 2> stringClasses = {viewOf(stringIntroduction),
                                                                      viewOf(mutableStringIntroduction)};
    // The type encoding "+" of a string's bytes, introduced as a new shared string.
    static constexpr std::string_view stringBytesType = "\x84\x01+";
    std::size_t length = 0;
    std::string_view text;
    if (!readHeader(cursor) || !cursor.skipPastClass(attributedClasses) ||
        !cursor.skipPastClass(stringClasses) || !cursor.skipPast(stringBytesType) || !cursor.count(length) ||
        !cursor.text(length, text)) {
        return std::nullopt;
    }
    return text;
}

} // namespace

std::optional<std::string> typedStreamText(std::string_view archive)
{
    const std::optional<std::string_view> text = typedStreamBytes(archive);
    if (!text) {
        return std::nullopt;
    }
    return std::string(*text);
}

std::string attributedBodyText(const char* hex)
{
    const std::size_t hexLength = std::char_traits<char>::length(hex);
    if (hexLength / 2 > maxTypedStreamBytes || hexLength % 2 != 0) {
        return std::string(unreadableMessageText);
    }
    std::string archive;
    if (!bytesOfHex(std::string_view(hex, hexLength), archive)) {
        return std::string(unreadableMessageText);
    }
    const std::optional<std::string_view> text = typedStreamBytes(archive);
    if (!text) {
        return archive.empty() ? std::string() : std::string(unreadableMessageText);
    }
    // Read up to a NUL, as the text column's value would be.
    return platform::toValidUtf8(text->substr(0, text->find('\0')));
}

} // namespace lumidex
