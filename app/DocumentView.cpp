// Documents in the pane.
#include "app/DocumentView.h"

#include "app/LanguageSettings.h"
#include "app/ListWords.h"
#include "app/MessageFormat.h"
#include "app/PaneText.h"
#include "app/TextSection.h"
#include "platform/Files.h"
#include "store/DocumentType.h"
#include "store/SizeText.h"

#include <algorithm>
#include <cctype>

namespace lumidex::app {

namespace {

// The section of the language texts that the pane's labels are read from.
constexpr const char* sectionName = "PreviewProcessWnd";

// The bytes the type of a document is told by, as the scan's walk read them.
constexpr std::size_t typeHeaderSize = 512;

// Trace: "Report.final.txt" gives "TXT", ".bashrc" gives "BASHRC", and a name without a dot or
// ending in one gives an empty type.
std::string typeOf(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

// The first bytes of the file, up to `limit`, ending before a character that the limit cut.
struct FileStart
{
    std::string bytes;
    std::uint64_t size = 0;
};

// The buffer is sized to `limit` and shrunk to the bytes read; `size` is the whole file's. Null
// when the read fails; links are refused.
std::optional<FileStart> readStart(const std::string& path, std::size_t limit)
{
    FileStart start;
    start.bytes.resize(limit);
    std::size_t count = 0;
    if (platform::readFileStart(path, platform::LinkPolicy::Refuse, start.bytes.data(), limit, count,
                                start.size) != 0) {
        return std::nullopt;
    }
    start.bytes.resize(count);
    return start;
}

// Trace: bytes ending E2 82, two bytes of a three-byte character: `back` is 1, the lead needs 3 >
// 2, so both bytes go. E2 82 AC is complete (3 > 3 fails) and kept. A plain ASCII end byte is
// never cut.
std::string withoutCutCharacter(std::string bytes)
{
    std::size_t end = bytes.size();
    std::size_t back = 0;
    while (end > 0 && back < 4 && (static_cast<unsigned char>(bytes[end - 1]) & 0xC0) == 0x80) {
        --end;
        ++back;
    }
    if (end > 0) {
        const auto lead = static_cast<unsigned char>(bytes[end - 1]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length > back + 1) {
            bytes.resize(end - 1);
        }
    }
    return bytes;
}

} // namespace

void showDocumentView(toolkit::RichEditUI& box, const AppFileItem& document, const LanguageSettings& texts)
{
    const TextSection labels = texts.section(sectionName);
    const char decimalMark = decimalMarkOf(texts);
    PaneTextWriter writer(box, false);
    writer.title(fromUtf8Text(document.name));
    writer.detail(labels.text("LblDocumentApp"), fromUtf8Text(document.appName));
    writer.detail(labels.text("LblDocumentSize"),
                  fromUtf8Text(sizeText(static_cast<std::int64_t>(document.size), decimalMark)));
    writer.detail(labels.text("LblDocumentType"), fromUtf8Text(typeOf(document.name)));
    // An unreadable file shows message MSG1401 without a label, after its details, and nothing
    // more.
    const std::optional<FileStart> start = readStart(document.path, textPreviewLimit);
    if (!start) {
        writer.detail({}, fromUtf8Text(texts.message("MSG1401")));
        return;
    }
    // The type is judged from the first 512 bytes with the file's whole size and name; anything
    // but text ends the view after its details.
    const std::string_view header = std::string_view(start->bytes).substr(0, typeHeaderSize);
    if (documentTypeOf(header, start->size, document.name) != DocumentType::Text) {
        return;
    }
    // A file longer than what was read gets a line with both sizes, before its text.
    if (start->size > start->bytes.size()) {
        writer.detail(
            {},
            fromUtf8Text(formatMessage(texts.message("MSG1544"),
                                       {sizeText(static_cast<std::int64_t>(start->bytes.size()), decimalMark),
                                        sizeText(static_cast<std::int64_t>(start->size), decimalMark)})));
    }
    writer.body(fromUtf8Text(withoutCutCharacter(start->bytes)));
}

} // namespace lumidex::app
