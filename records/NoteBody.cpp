// sqlite3_exec hands a blob over as C text, which would end at the first zero byte, so the
// reader selects hex(ZDATA) and the bytes are restored here before inflating.
#include "records/NoteBody.h"

#include "platform/Text.h"
#include "records/ProtobufMessage.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace lumidex {

namespace {

constexpr std::uint32_t documentField = 2;
constexpr std::uint32_t noteField = 3;
constexpr std::uint32_t textField = 2;

// The value of each byte as a hex digit, or 16 for a byte that is none; a table, because every
// body passes through here twice its size in digits.
constexpr std::array<std::uint8_t, 256> hexDigitValues = [] {
    std::array<std::uint8_t, 256> values {};
    values.fill(16);
    for (int digit = 0; digit < 10; ++digit) {
        values['0' + digit] = static_cast<std::uint8_t>(digit);
    }
    for (int digit = 0; digit < 6; ++digit) {
        values['A' + digit] = static_cast<std::uint8_t>(10 + digit);
        values['a' + digit] = static_cast<std::uint8_t>(10 + digit);
    }
    return values;
}();

// `digits` as bytes into `bytes`; false for anything but pairs of hex digits.
bool bytesOfHex(std::string_view digits, std::string& bytes)
{
    if (digits.size() % 2 != 0) {
        return false;
    }
    bytes.resize(digits.size() / 2);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        const std::uint8_t high = hexDigitValues[static_cast<unsigned char>(digits[2 * index])];
        const std::uint8_t low = hexDigitValues[static_cast<unsigned char>(digits[2 * index + 1])];
        if ((high | low) > 15) {
            return false;
        }
        bytes[index] = static_cast<char>(high << 4 | low);
    }
    return true;
}

} // namespace

std::optional<std::string> NoteBodyDecoder::textOfBody(std::string_view compressed)
{
    // What a body that fails inflated counts too: a store of gzip bombs would otherwise take
    // hours of inflating to the cap, one after the other.
    const bool inflated =
        m_inflater.inflate(compressed, m_inflated, std::min(inflatedSizeLimit, m_inflatedLeft));
    m_inflatedLeft -= std::min(m_inflated.size(), m_inflatedLeft);
    if (!inflated) {
        return std::nullopt;
    }
    return noteTextOfDocument(m_inflated);
}

std::optional<std::string> NoteBodyDecoder::textOfHexBody(std::string_view hexDigits)
{
    if (!bytesOfHex(hexDigits, m_bytes)) {
        return std::nullopt;
    }
    return textOfBody(m_bytes);
}

std::optional<std::string> noteTextOfDocument(std::string_view inflated)
{
    const std::optional<std::string_view> document = lengthDelimitedField(inflated, documentField);
    const std::optional<std::string_view> note =
        document ? lengthDelimitedField(*document, noteField) : std::nullopt;
    const std::optional<std::string_view> text = note ? lengthDelimitedField(*note, textField) : std::nullopt;
    if (!text) {
        return std::nullopt;
    }
    return platform::toValidUtf8(*text);
}

std::optional<std::string> noteTextOfBody(std::string_view compressed)
{
    NoteBodyDecoder decoder;
    return decoder.textOfBody(compressed);
}

std::optional<std::string> noteTextOfHexBody(std::string_view hexDigits)
{
    NoteBodyDecoder decoder;
    return decoder.textOfHexBody(hexDigits);
}

} // namespace lumidex
