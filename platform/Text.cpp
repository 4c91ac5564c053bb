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
    const auto byteAt = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byteAt(position);
    if (lead < 0x80) {
        return {1, false};
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {};
    }
    for (std::size_t index = 1; index < length; ++index) {
        if (position + index >= text.size()) {
            return {0, true};
        }
        const unsigned char continuation = byteAt(position + index);
        const unsigned char min = index == 1 ? low : 0x80;
        const unsigned char max = index == 1 ? high : 0xBF;
        if (continuation < min || continuation > max) {
            return {};
        }
    }
    return {length, false};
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
