// Every test reads only the bytes it is given; a length taken from a zip header is checked
// against them before it is used.
#include "store/DocumentType.h"

#include "store/FileHeader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace lumidex {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view oleSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv;
constexpr std::string_view zipLocalHeader = "PK\x03\x04"sv;
constexpr std::size_t zipNameLengthOffset = 26;
constexpr std::size_t zipExtraLengthOffset = 28;
constexpr std::size_t zipNameOffset = 30;

bool isOfficePackage(const FileHeader& header)
{
    if (!header.has(0, zipLocalHeader)) {
        return false;
    }
    const std::size_t nameLength = header.littleEndian16(zipNameLengthOffset);
    const std::size_t extraLength = header.littleEndian16(zipExtraLengthOffset);
    if (zipNameOffset + nameLength > header.size()) {
        return false;
    }
    const std::string_view name = header.text(zipNameOffset, nameLength);
    if (name == "mimetype") {
        // OpenDocument stores its type uncompressed right after the header.
        return header.has(zipNameOffset + nameLength + extraLength, "application/vnd.oasis.opendocument.");
    }
    constexpr std::array<std::string_view, 5> packageFolders = {"_rels/", "docProps/", "word/", "xl/",
                                                                "ppt/"};
    return name == "[Content_Types].xml" ||
        std::any_of(packageFolders.begin(), packageFolders.end(),
                    [name](std::string_view folder) { return name.starts_with(folder); });
}

bool hasTextExtension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    std::string extension;
    for (const char character : name.substr(dot + 1)) {
        extension += static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    }
    constexpr std::array<std::string_view, 11> textExtensions = {
        "txt", "text", "md", "markdown", "csv", "tsv", "log", "json", "xml", "html", "htm"};
    return std::find(textExtensions.begin(), textExtensions.end(), extension) != textExtensions.end();
}

// Valid UTF-8 without control characters but tab, CR and LF. `cut` allows the last character to
// be incomplete, for bytes that stop inside the file.
bool isPlainText(std::string_view bytes, bool cut)
{
    std::size_t index = 0;
    while (index < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[index]);
        if (lead < 0x80) {
            if ((lead < 0x20 && lead != '\t' && lead != '\r' && lead != '\n') || lead == 0x7F) {
                return false;
            }
            ++index;
            continue;
        }
        std::size_t length = 0;
        char32_t lowest = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            lowest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            lowest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            lowest = 0x10000;
        } else {
            return false;
        }
        char32_t character = lead & (0x7F >> length);
        std::size_t next = 1;
        for (; next < length && index + next < bytes.size(); ++next) {
            const auto continuation = static_cast<unsigned char>(bytes[index + next]);
            if ((continuation & 0xC0) != 0x80) {
                return false;
            }
            character = character << 6 | (continuation & 0x3F);
        }
        if (next < length) {
            return cut; // the bytes end inside this character
        }
        if (character < lowest || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF) ||
            (character >= 0x80 && character < 0xA0)) {
            return false;
        }
        index += length;
    }
    return true;
}

} // namespace

DocumentType documentTypeOf(std::string_view start, std::uint64_t size, std::string_view name)
{
    if (start.empty() || size == 0) {
        return DocumentType::None;
    }
    const FileHeader header(start);
    if (header.has(0, "%PDF-")) {
        return DocumentType::Pdf;
    }
    if (header.has(0, oleSignature) || isOfficePackage(header)) {
        return DocumentType::Office;
    }
    if (header.has(0, "{\\rtf")) {
        return DocumentType::Rtf;
    }
    if (hasTextExtension(name) && isPlainText(start, size > start.size())) {
        return DocumentType::Text;
    }
    return DocumentType::None;
}

} // namespace lumidex
