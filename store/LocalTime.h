// Conversion of the UTC date texts of a backup into local date text.
#pragma once

#include <string>
#include <string_view>

namespace lumidex {

// Reads "YYYY-MM-DD HH:MM:SS" (each number by the leading-number rule: optional blanks and
// sign, then digits) as UTC and returns it in local time by the system zone's standard bias,
// as "YYYY-MM-DD HH:MM:SS". Returns empty text when a separator is missing or the moment is not
// a real calendar time.
std::string utcToLocalText(std::string_view text);

// The same with an explicit bias in minutes (UTC = local + bias).
std::string utcToLocalText(std::string_view text, long biasMinutes);

} // namespace lumidex
