// UTF-8 validation by the rules of RFC 3629 (no overlong forms, no surrogates, nothing above
// U+10FFFF), and measuring UTF-8 text in UTF-16 code units.
#include "platform/Text.h"

#include "platform/ByteWords.h"

#include <cstdint>
#include <cstring>

namespace lumidex::platform {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

struct SequenceCheck
{
    std::size_t length = 0; // length of the valid sequence, 0 when the bytes are not one
    bool cutByEnd = false;  // the bytes so far are a valid start that the end of the text cuts
};

// Checks the UTF-8 sequence that starts at `position`.
SequenceCheck checkSequence(std::string_view text, std::size_t position)
{
    const auto lead = static_cast<unsigned char>(text[position]);
    if (lead < 0x80) {
        return {1, false};
    }
    const Utf8Sequence sequence = utf8SequenceAt(text.substr(position));
    if (sequence.valid) {
        return {sequence.length, false};
    }
    // A bad piece that runs to the end and began with a start byte is a sequence cut short.
    const bool startByte = lead >= 0xC2 && lead <= 0xF4;
    return {0, startByte && position + sequence.length == text.size()};
}

// The end of the run of ASCII bytes (each valid alone) from `position`, found eight bytes at a time.
std::size_t asciiRunEnd(std::string_view text, std::size_t position)
{
    for (std::uint64_t word = 0; text.size() - position >= sizeof word; position += sizeof word) {
        std::memcpy(&word, text.data() + position, sizeof word);
        if ((word & bytewords::topBits) != 0) {
            break;
        }
    }
    while (position < text.size() && static_cast<unsigned char>(text[position]) < 0x80) {
        ++position;
    }
    return position;
}

// The code point of a valid sequence of `length` bytes.
char32_t decodeSequence(std::string_view text, std::size_t position, std::size_t length)
{
    const auto byteAt = [&](std::size_t index) { return static_cast<unsigned char>(text[position + index]); };
    if (length == 1) {
        return byteAt(0);
    }
    char32_t value = byteAt(0) & (0x7F >> length);
    for (std::size_t index = 1; index < length; ++index) {
        value = (value << 6) | (byteAt(index) & 0x3F);
    }
    return value;
}

} // namespace

Utf8Sequence utf8SequenceAt(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text.front());
    if (lead < 0x80) {
        return {1, true};
    }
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

std::string toValidUtf8(std::string_view text)
{
    // Most text is valid: find the first bad byte before copying anything.
    std::size_t position = asciiRunEnd(text, 0);
    while (position < text.size()) {
        const std::size_t length = checkSequence(text, position).length;
        if (length == 0) {
            break;
        }
        position = asciiRunEnd(text, position + length);
    }
    std::string result(text.substr(0, position));
    if (position == text.size()) {
        return result;
    }
    result.reserve(text.size() + 2);
    while (position < text.size()) {
        const std::size_t length = checkSequence(text, position).length;
        if (length == 0) {
            result += replacementCharacter;
            ++position;
        } else {
            result.append(text.substr(position, length));
            position += length;
        }
    }
    return result;
}

Utf8Validity checkUtf8(std::string_view text)
{
    std::size_t position = 0;
    while (position < text.size()) {
        const SequenceCheck check = checkSequence(text, position);
        if (check.cutByEnd) {
            return Utf8Validity::CutAtEnd;
        }
        if (check.length == 0) {
            return Utf8Validity::Invalid;
        }
        position += check.length;
    }
    return Utf8Validity::Valid;
}

std::size_t utf16Length(std::string_view text)
{
    std::size_t units = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t length = checkSequence(text, position).length;
        units += length == 4 ? 2 : 1;
        position += length == 0 ? 1 : length;
    }
    return units;
}

std::string_view utf16Prefix(std::string_view text, std::size_t maxUnits)
{
    std::size_t units = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t length = checkSequence(text, position).length;
        const std::size_t characterUnits = length == 4 ? 2 : 1;
        if (units + characterUnits > maxUnits) {
            break;
        }
        units += characterUnits;
        position += length == 0 ? 1 : length;
    }
    return text.substr(0, position);
}

bool isControlOrBidiCharacter(char32_t character)
{
    return character < 0x20 || (character >= 0x7F && character <= 0x9F) || character == 0x061C ||
        character == 0x200E || character == 0x200F || (character >= 0x202A && character <= 0x202E) ||
        (character >= 0x2066 && character <= 0x2069);
}

std::string replaceControlCharacters(std::string_view text, std::string_view replacement)
{
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t length = checkSequence(text, position).length;
        if (length == 0) {
            result += replacementCharacter;
            ++position;
            continue;
        }
        if (isControlOrBidiCharacter(decodeSequence(text, position, length))) {
            result += replacement;
        } else {
            result.append(text.substr(position, length));
        }
        position += length;
    }
    return result;
}

} // namespace lumidex::platform
