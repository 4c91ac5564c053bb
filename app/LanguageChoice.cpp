// Saving the language choice into config.ini. The file is edited as text, line by line, so
// comments, other sections and the line endings of the file survive the change.
#include "app/LanguageChoice.h"

#include "app/IniText.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cerrno>

namespace lumidex::app {

namespace {

using platform::ByteOrder;
using platform::TextEncoding;

// Counted in UTF-16 units, not in bytes.
constexpr std::size_t maximumLanguageNameLength = 63;

// Ansi text comes back as UTF-8 with a byte-order mark, and UTF-16 without a mark gains one; only
// plain UTF-8 is written back with no mark.
std::string encodeLikeOriginal(std::string_view text, TextEncoding original)
{
    switch (original) {
    case TextEncoding::Utf8:
        return std::string(text);
    case TextEncoding::Utf8WithBom:
    case TextEncoding::Ansi:
        return "\xEF\xBB\xBF" + std::string(text);
    case TextEncoding::Utf16LittleEndianWithBom:
    case TextEncoding::Utf16LittleEndianWithoutBom:
        return "\xFF\xFE" + platform::utf8ToUtf16(text, ByteOrder::LittleEndian);
    case TextEncoding::Utf16BigEndianWithBom:
    case TextEncoding::Utf16BigEndianWithoutBom:
        return "\xFE\xFF" + platform::utf8ToUtf16(text, ByteOrder::BigEndian);
    }
    return std::string(text);
}

} // namespace

// Accepts only valid UTF-8 of 1 to 63 UTF-16 units, without a leading or trailing space or tab,
// control characters, DEL or slashes of either kind.
bool isUsableLanguageName(std::string_view name)
{
    if (name.empty() || platform::utf16Length(name) > maximumLanguageNameLength ||
        platform::checkUtf8(name) != platform::Utf8Validity::Valid) {
        return false;
    }
    if (name.front() == ' ' || name.front() == '\t' || name.back() == ' ' || name.back() == '\t') {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char character) {
        const auto byte = static_cast<unsigned char>(character);
        return byte < 0x20 || byte == 0x7F || character == '/' || character == '\\';
    });
}

std::string withDefaultLanguage(std::string_view configText, std::string_view language)
{
    std::size_t firstLineEnd = 0;
    // The first line's ending, such as "\r\n", is reused for every line this code adds.
    const std::string_view firstEnding = configText.empty() ? "" : readLine(configText, firstLineEnd).ending;
    // A file with no line ending, or one ending in a NUL, gets "\n".
    const std::string ending = firstEnding.empty() || firstEnding == std::string_view("\0", 1)
        ? std::string("\n")
        : std::string(firstEnding);
    const std::string choiceLine = std::string(defaultLanguageKey) + "=" + std::string(language);

    const IniDocument document = parseIni(configText);
    // Without the section, the text is kept as it is, and the section with its one line is
    // appended at the end.
    const IniSection* section = document.find(defaultLanguageSection);
    if (!section) {
        std::string text(configText);
        // A last line without an ending gets one first, so the header starts on a line of its own.
        if (!text.empty() && text.back() != '\n' && text.back() != '\r') {
            text += ending;
        }
        return text + "[" + std::string(defaultLanguageSection) + "]" + ending + choiceLine + ending;
    }
    // Only the first entry with the key is replaced; any later duplicates are kept as they are.
    const auto current = std::find_if(section->entries.begin(), section->entries.end(),
                                      [](const IniEntry& entry) { return entry.key == defaultLanguageKey; });
    std::string text;
    text.reserve(configText.size() + choiceLine.size() + ending.size());
    std::size_t position = 0;
    // Line numbers from readLine must count the same way as the parser's line and headerLine
    // values.
    for (std::size_t index = 0; position < configText.size(); ++index) {
        const TextLine line = readLine(configText, position);
        // The old line is replaced, and its own ending is kept.
        if (current != section->entries.end() && index == current->line) {
            text += choiceLine;
            text += line.ending;
            continue;
        }
        text += line.content;
        text += line.ending;
        // With no such entry, the choice line is inserted right after the section header.
        if (current == section->entries.end() && index == section->headerLine) {
            // A header on the last line, with no ending, needs one before the new line, and the
            // new line then ends the file with no ending.
            if (line.ending.empty()) {
                text += ending;
            }
            text += choiceLine;
            text += line.ending.empty() ? std::string_view() : std::string_view(ending);
        }
    }
    return text;
}

// Returns 0 on success, otherwise an errno value from reading or writing, or EILSEQ.
std::int32_t saveLanguageChoice(const std::string& configPath, std::string_view language)
{
    std::string bytes;
    const std::int32_t readError = platform::readFileBytes(configPath, maximumSettingsFileBytes, bytes);
    // A missing file is created holding only the section and its choice line.
    if (readError == ENOENT) {
        return platform::replaceFileAtomically(configPath, withDefaultLanguage("", language));
    }
    if (readError != 0) {
        return readError;
    }
    // Files are read only up to maximumSettingsFileBytes.
    const platform::DecodedText decoded = platform::decodeText(bytes);
    if (decoded.hadUndecodableBytes || decoded.endsInsideCharacter) {
        // Writing the text back would replace those bytes; they are left for a person to see.
        return EILSEQ;
    }
    const std::string text = withDefaultLanguage(decoded.text, language);
    // The file is replaced whole, in the encoding its text was read in.
    return platform::replaceFileAtomically(configPath, encodeLikeOriginal(text, decoded.encoding));
}

} // namespace lumidex::app
