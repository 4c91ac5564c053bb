// How the readers of the later categories take numbers, lengths and dates from the column texts
// that sqlite3_exec hands them. Stricter than the leading-digits rule of ColumnValues.h: a value
// that is not wholly a number is no number, so a damaged date gives no date rather than the
// first moment of 2001 or 1970.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumidex {

// The whole text as a finite number ("4032", "51.5", "1.0e+20"); nothing for NULL, for text that
// is no number or has more after it, and for infinities and NaN.
std::optional<double> storedNumber(const char* value);

// A stored length in whole seconds (65.8 gives 65); unknownDuration for NULL, for text that is no
// number, below zero or beyond `longestSeconds`.
std::int32_t storedDuration(const char* value, double longestSeconds);

// A stored whole number clamped to 32 bits; `otherwise` for NULL and text that is no number.
std::int32_t storedInteger(const char* value, std::int32_t otherwise = 0);

// The local date text of seconds since 2001 (Apple time) or since 1970 (Unix time); empty for
// what storedNumber refuses and for moments without date text (DateText.h).
std::string localDateTextOfAppleSeconds(const char* value);
std::string localDateTextOfUnixSeconds(const char* value);

// The date text of seconds since 2001 read as UTC: the wall time of a floating (zone-less) event,
// which the calendar stores as if it were UTC. Empty as above.
std::string utcDateTextOfAppleSeconds(const char* value);

} // namespace lumidex
