// Text helpers for UTF-8, the encoding of every text inside Lumidex's core, and for measuring it
// in UTF-16 code units, the unit in which the program's text limits are counted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumidex::platform {

// Returns the text with every byte sequence that is not valid UTF-8 replaced by U+FFFD, the
// way a conversion to wide text treats bad input. Valid text comes back unchanged.
std::string toValidUtf8(std::string_view text);

struct Utf8Sequence
{
    std::size_t length; // a valid sequence's length, or the bytes of the bad piece
    bool valid;
};

// The UTF-8 sequence at the start of a text that is not empty: whole and valid, or the maximal
// piece that is bad (a byte that cannot start a sequence, or a start followed by a byte out of
// range or by the end of the text). Overlong forms, surrogates and code points above U+10FFFF
// are bad; the byte that cut a sequence short is not part of the piece.
Utf8Sequence utf8SequenceAt(std::string_view text);

enum class Utf8Validity
{
    Valid,
    CutAtEnd, // valid up to a last character that the end of the data cuts short
    Invalid
};

// Whether the bytes are UTF-8. A file cut off in the middle of a character is CutAtEnd rather
// than Invalid, so that a truncated UTF-8 file is still recognised as UTF-8.
Utf8Validity checkUtf8(std::string_view text);

// Number of UTF-16 code units that the text takes: one per character, two for characters
// beyond U+FFFF. Every byte of an invalid sequence counts as one unit (it becomes U+FFFD).
std::size_t utf16Length(std::string_view text);

// The longest start of the text that takes at most `maxUnits` UTF-16 code units without
// splitting a character.
std::string_view utf16Prefix(std::string_view text, std::size_t maxUnits);

// Characters that can change how text is shown rather than being shown: C0 controls, DEL, C1
// controls and the bidirectional formatting marks (U+061C, U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069). A backup's texts may carry them to clear a terminal, forge a line or show
// a file name reversed.
bool isControlOrBidiCharacter(char32_t character);

// The text as valid UTF-8 (bad sequences become U+FFFD) with every control or bidirectional
// formatting character replaced by `replacement`.
std::string replaceControlCharacters(std::string_view text, std::string_view replacement);

} // namespace lumidex::platform
