// Recognising the documents among the files of the apps' Documents folders by their first bytes:
// PDF, Office documents (OLE2 compound files of the older formats, and the zip packages of OOXML
// and OpenDocument), RTF, and plain text with a text file's extension.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumidex {

enum class DocumentType
{
    None,
    Pdf,
    Office,
    Rtf,
    Text
};

// What the first bytes `start` (at most a few hundred, as the media walk read them) of a file of
// `size` bytes named `name` make of it. A zip package is an Office document when its first entry
// is one that OOXML ("[Content_Types].xml", "_rels/", "docProps/", "word/", "xl/", "ppt/") or
// OpenDocument ("mimetype" holding an "application/vnd.oasis.opendocument." type) puts first.
// Plain text needs a text extension (txt, text, md, markdown, csv, tsv, log, json, xml, html, htm;
// any letter case) and bytes that are valid UTF-8 without control characters other than tab, CR
// and LF; a character cut by the end of `start` counts as valid when the file goes on. An empty
// file is no document.
DocumentType documentTypeOf(std::string_view start, std::uint64_t size, std::string_view name);

} // namespace lumidex
