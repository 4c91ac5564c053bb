// Conversion of the UTC dates of a backup into local date text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumidex {

// Reads "YYYY-MM-DD HH:MM:SS" (each number by the leading-number rule: optional blanks and
// sign, then digits; years 1601 to 30827) as UTC and returns the machine's local time of that
// moment, daylight saving included, as "YYYY-MM-DD HH:MM:SS". Returns empty text when a
// separator is missing, the moment is not a real calendar time, or the C library cannot give
// the zone's offset at that moment.
std::string utcToLocalText(std::string_view text);

// The same with an explicit bias in minutes (UTC = local + bias), whatever the zone's rules.
std::string utcToLocalText(std::string_view text, long biasMinutes);

// The machine's local time of a moment given in seconds since 1970 (UTC), as date text; empty
// text when the C library cannot give the zone's offset at that moment.
std::string unixSecondsToLocalText(std::int64_t seconds);

} // namespace lumidex
