// How a reader turns the column texts that sqlite3_exec hands it into record fields: text as
// valid UTF-8, integers by the leading-decimal rule, lengths as the UTF-16 units that the
// program's wide text would count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumidex {

// The column's text with every invalid UTF-8 sequence replaced by U+FFFD; empty for NULL.
std::string columnText(const char* value);

// Leading-decimal conversion: optional blanks and one sign, then the digits up to the first
// non-digit ("12.7" gives 12, "abc" and NULL give 0). Values outside the 32-bit range saturate
// at its ends instead of overflowing.
std::int32_t columnInteger(const char* value);

// The same conversion into 64 bits, for time values, saturating at the 64-bit range.
std::int64_t columnInteger64(const char* value);

// Number of UTF-16 code units of valid UTF-8 text: the length of the same text in wide form.
std::size_t utf16Length(std::string_view text);

} // namespace lumidex
