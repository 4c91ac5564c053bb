#include "cli/JsonText.h"

#include "platform/ByteWords.h"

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

struct Utf8Sequence
{
    std::size_t length; // a valid sequence's length, or the bytes of the bad piece
    bool valid;
};

// The UTF-8 sequence a byte at or above 0x80 starts: whole and valid, or the maximal piece that
// is bad (a byte that cannot start a sequence, or a start followed by a byte out of range or by
// the end of the text). Overlong forms, surrogates and code points above U+10FFFF are bad, and
// the byte that cut a sequence short is read again as a start of its own.
Utf8Sequence utf8SequenceAt(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text.front());
    std::size_t expected = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        expected = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        expected = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        expected = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return {1, false};
    }
    for (std::size_t length = 1; length < expected; ++length) {
        if (length == text.size()) {
            return {length, false};
        }
        const auto next = static_cast<unsigned char>(text[length]);
        if (next < low || next > high) {
            return {length, false};
        }
        low = 0x80;
        high = 0xBF;
    }
    return {expected, true};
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
            const Utf8Sequence sequence = utf8SequenceAt(text.substr(position));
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
    const Utf8Sequence sequence = utf8SequenceAt(text);
    if (sequence.valid) {
        return {text.substr(0, sequence.length), sequence.length};
    }
    return {"\xEF\xBF\xBD", sequence.length};
}

} // namespace lumidex::cli
