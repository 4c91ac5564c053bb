// The full text of a note in the note store. ZICNOTEDATA.ZDATA holds it as a gzip stream of a
// protocol-buffer document: field 2 (the document) holds field 3 (the note), which holds field 2,
// the note's text as typed, in UTF-8.
#pragma once

#include "records/GzipData.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumidex {

// What all the bodies of one store may inflate to together: a few kilobytes of compressed data
// can make a 64 MiB text, and a store can hold thousands of them. Real stores inflate to a few
// megabytes.
constexpr std::size_t noteBodiesInflatedLimit = 256u << 20;

// Decodes the bodies of one store, one after the other, with one inflater. Once the bodies,
// read or not, have inflated to `inflatedLimit` together, further bodies are not read (nothing is
// returned): memory and time stay bounded however many bombs a store holds.
class NoteBodyDecoder
{
public:
    explicit NoteBodyDecoder(std::size_t inflatedLimit = noteBodiesInflatedLimit)
        : m_inflatedLeft(inflatedLimit)
    { }

    // The note text of a compressed note body. Returns nothing when the data is not a gzip (or
    // zlib) stream, inflates to more than inflatedSizeLimit, is not a well-formed document down
    // to the text, or holds no text field; bytes that are not UTF-8 become U+FFFD.
    std::optional<std::string> textOfBody(std::string_view compressed);

    // The same for the body as SQLite's hex() wrote it (upper- or lower-case digits). Returns
    // nothing for anything else, including an odd number of digits.
    std::optional<std::string> textOfHexBody(std::string_view hexDigits);

private:
    StreamInflater m_inflater;
    std::string m_bytes;
    std::string m_inflated;
    std::size_t m_inflatedLeft;
};

// The note text of an inflated document, as textOfBody reads it after inflating.
std::optional<std::string> noteTextOfDocument(std::string_view inflated);

// The same as the decoder's, with a decoder of their own.
std::optional<std::string> noteTextOfBody(std::string_view compressed);
std::optional<std::string> noteTextOfHexBody(std::string_view hexDigits);

} // namespace lumidex
