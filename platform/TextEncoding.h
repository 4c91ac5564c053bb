// Converting the text files that people edit by hand (settings, language texts) to UTF-8: files
// may come as UTF-8, UTF-16 in either byte order, or in the system's ANSI code page, which is
// Windows-1252 here — the code page such files are written in on Western systems.
#pragma once

#include <string>
#include <string_view>

namespace lumidex::platform {

enum class ByteOrder
{
    LittleEndian,
    BigEndian
};

// How a file's bytes were found to be encoded.
enum class TextEncoding
{
    Utf8,
    Utf8WithBom,
    Utf16LittleEndianWithBom,
    Utf16BigEndianWithBom,
    Utf16LittleEndianWithoutBom, // recognised by its zero bytes, see decodeText
    Utf16BigEndianWithoutBom,
    Ansi // Windows-1252
};

struct DecodedText
{
    std::string text; // UTF-8, without byte-order mark
    TextEncoding encoding = TextEncoding::Utf8;
    bool endsInsideCharacter = false; // the data stops in the middle of a character (a cut file)
    bool hadUndecodableBytes = false; // some bytes were no valid character and became U+FFFD
};

// Decodes a whole file. A byte-order mark decides: EF BB BF is UTF-8, FF FE UTF-16 little
// endian, FE FF UTF-16 big endian. Without one, bytes whose zero bytes fall mostly on odd (or
// even) positions are UTF-16 without byte-order mark; otherwise bytes that are valid UTF-8
// (also when cut inside the last character) are UTF-8, and anything else is Windows-1252.
// Never fails: bytes that cannot be decoded become U+FFFD, except the five bytes that
// Windows-1252 leaves undefined, which become the control characters of the same value so that
// nothing of the file is lost. NUL bytes of an 8-bit file are kept as U+0000.
DecodedText decodeText(std::string_view bytes);

// Windows-1252 bytes as UTF-8, with the undefined bytes kept as the control characters of the
// same value.
std::string ansiToUtf8(std::string_view bytes);

// UTF-16 bytes (without byte-order mark) as UTF-8. Unpaired surrogates become U+FFFD; an odd
// last byte or a lone high surrogate at the end becomes one U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, ByteOrder order);

// UTF-8 text as UTF-16 bytes without byte-order mark. Invalid UTF-8 becomes U+FFFD first.
std::string utf8ToUtf16(std::string_view text, ByteOrder order);

} // namespace lumidex::platform
