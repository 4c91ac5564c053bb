#include "cli/JsonText.h"

#include "platform/ByteWords.h"
#include "platform/Text.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace lumidex::cli {

namespace {

// Whether any of eight bytes is a quote, a backslash, a control character or not ASCII, tested
// on all eight at once: most texts are long runs of plain ASCII.
bool anyNeedsAttention(std::uint64_t bytes)
{
    using namespace bytewords;
    // One branch for the four tests: most words pass all of them.
    return ((bytes & topBits) != 0) | hasByteBelow(bytes, 0x20) | hasZeroByte(bytes ^ inEveryByte('"')) |
        hasZeroByte(bytes ^ inEveryByte('\\'));
}

bool needsEscape(unsigned char byte)
{
    return byte < 0x20 || byte == '"' || byte == '\\';
}

// "\u0000" to "\u001f", for the control characters without a short escape.
constexpr std::array<std::array<char, 6>, 0x20> controlEscapes = [] {
    constexpr char hexDigits[] = "0123456789abcdef";
    std::array<std::array<char, 6>, 0x20> escapes {};
    for (std::size_t byte = 0; byte < escapes.size(); ++byte) {
        escapes[byte] = {'\\', 'u', '0', '0', hexDigits[byte >> 4], hexDigits[byte & 0xF]};
    }
    return escapes;
}();

std::string_view escapeOf(unsigned char byte)
{
    switch (byte) {
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    case '\b':
        return "\\b";
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\f':
        return "\\f";
    case '\r':
        return "\\r";
    default:
        return {controlEscapes[byte].data(), controlEscapes[byte].size()};
    }
}

} // namespace

std::size_t verbatimLength(std::string_view text)
{
    const auto wordAt = [&text](std::size_t position) {
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, text.data() + position, sizeof bytes);
        return bytes;
    };
    std::size_t position = 0;
    while (position < text.size()) {
        // Eight bytes at a time; the last eight bytes of the text end it when they are plain,
        // even if they overlap bytes already looked at.
        if (text.size() - position >= sizeof(std::uint64_t)) {
            if (!anyNeedsAttention(wordAt(position))) {
                position += sizeof(std::uint64_t);
                continue;
            }
        } else if (text.size() >= sizeof(std::uint64_t) &&
                   !anyNeedsAttention(wordAt(text.size() - sizeof(std::uint64_t)))) {
            return text.size();
        }
        const auto byte = static_cast<unsigned char>(text[position]);
        if (byte >= 0x80) {
            const platform::Utf8Sequence sequence = platform::utf8SequenceAt(text.substr(position));
            if (!sequence.valid) {
                return position;
            }
            position += sequence.length;
        } else if (needsEscape(byte)) {
            return position;
        } else {
            ++position;
        }
    }
    return position;
}

JsonTextReplacement replacementAt(std::string_view text)
{
    const auto byte = static_cast<unsigned char>(text.front());
    if (byte < 0x80) {
        return {needsEscape(byte) ? escapeOf(byte) : text.substr(0, 1), 1};
    }
    const platform::Utf8Sequence sequence = platform::utf8SequenceAt(text);
    if (sequence.valid) {
        return {text.substr(0, sequence.length), sequence.length};
    }
    return {"\xEF\xBF\xBD", sequence.length};
}

} // namespace lumidex::cli
