// sqlite3_exec hands a blob over as C text, which would end at the first zero byte, so the
// reader selects hex(ZDATA) and the bytes are restored here before inflating.
#include "records/NoteBody.h"

#include "platform/Text.h"
#include "records/GzipData.h"
#include "records/ProtobufMessage.h"

namespace lumidex {

namespace {

constexpr std::uint32_t documentField = 2;
constexpr std::uint32_t noteField = 3;
constexpr std::uint32_t textField = 2;

int hexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    return -1;
}

std::optional<std::string> bytesOfHex(std::string_view digits)
{
    if (digits.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t index = 0; index < digits.size(); index += 2) {
        const int high = hexDigitValue(digits[index]);
        const int low = hexDigitValue(digits[index + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

} // namespace

std::optional<std::string> noteTextOfBody(std::string_view compressed)
{
    const std::optional<std::string> inflated = inflateStream(compressed);
    if (!inflated) {
        return std::nullopt;
    }
    const std::optional<std::string_view> document = lengthDelimitedField(*inflated, documentField);
    const std::optional<std::string_view> note =
        document ? lengthDelimitedField(*document, noteField) : std::nullopt;
    const std::optional<std::string_view> text = note ? lengthDelimitedField(*note, textField) : std::nullopt;
    if (!text) {
        return std::nullopt;
    }
    return platform::toValidUtf8(*text);
}

std::optional<std::string> noteTextOfHexBody(std::string_view hexDigits)
{
    const std::optional<std::string> bytes = bytesOfHex(hexDigits);
    return bytes ? noteTextOfBody(*bytes) : std::nullopt;
}

} // namespace lumidex
