// How the bytes of a text go between the quotes of a JSON string, the way nlohmann writes them
// when it leaves non-ASCII text alone and replaces bad UTF-8: most bytes as they are, quote,
// backslash and control characters escaped, and each maximal piece of a bad UTF-8 sequence
// (a stray byte, or a start that a wrong or missing byte cuts short) replaced by one U+FFFD.
#pragma once

#include <cstddef>
#include <string_view>

namespace lumidex::cli {

// The length of the start of the text that goes into JSON as it is: ASCII that needs no escape
// and whole, valid UTF-8 sequences.
std::size_t verbatimLength(std::string_view text);

struct JsonTextReplacement
{
    std::string_view text; // what is written instead
    std::size_t consumed;  // how many bytes of the text it stands for, at least one
};

// What stands for the start of a text that is not empty: the escape of a character, U+FFFD
// for a bad UTF-8 sequence, or a character that needs neither as it is.
JsonTextReplacement replacementAt(std::string_view text);

} // namespace lumidex::cli
