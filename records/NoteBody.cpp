// The reader selects hex(ZDATA) (records/HexBytes.h); the bytes are restored here before
// inflating.
#include "records/NoteBody.h"

#include "platform/Text.h"
#include "records/HexBytes.h"
#include "records/ProtobufMessage.h"

#include <algorithm>
#include <cstdint>

namespace lumidex {

namespace {

constexpr std::uint32_t documentField = 2;
constexpr std::uint32_t noteField = 3;
constexpr std::uint32_t textField = 2;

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
