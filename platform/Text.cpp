// UTF-8 validation by the rules of RFC 3629 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
#include "platform/Text.h"

#include <cstddef>

namespace lumidex::platform {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `position`, or 0 when the bytes there are not one.
std::size_t validSequenceLength(std::string_view text, std::size_t position)
{
    const auto byteAt = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byteAt(position);
    if (lead < 0x80) {
        return 1;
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
        return 0;
    }
    if (position + length > text.size()) {
        return 0;
    }
    const unsigned char second = byteAt(position + 1);
    if (second < low || second > high) {
        return 0;
    }
    for (std::size_t index = 2; index < length; ++index) {
        const unsigned char continuation = byteAt(position + index);
        if (continuation < 0x80 || continuation > 0xBF) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string toValidUtf8(std::string_view text)
{
    // Most text is valid: find the first bad byte before copying anything.
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t length =
            static_cast<unsigned char>(text[position]) < 0x80 ? 1 : validSequenceLength(text, position);
        if (length == 0) {
            break;
        }
        position += length;
    }
    std::string result(text.substr(0, position));
    if (position == text.size()) {
        return result;
    }
    result.reserve(text.size() + 2);
    while (position < text.size()) {
        const std::size_t length = validSequenceLength(text, position);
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

} // namespace lumidex::platform
