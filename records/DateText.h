// Date text, the "%04d-%02d-%02d %02d:%02d:%02d" form in which every record holds its dates,
// made from the Apple time values of the databases (seconds since 2001-01-01 00:00:00 UTC)
// outside SQL, in the machine's local time, or checked where SQL made it.
#pragma once

#include <cstdint>
#include <string>

namespace lumidex {

// Seconds from 1970-01-01 to 2001-01-01, both UTC.
constexpr std::int64_t appleEpochOffsetSeconds = 978307200;

// Re-reads the local time zone from the environment. Readers call it once before converting.
void refreshLocalTimeZone();

// The local calendar time of `secondsSince2001` as date text. Returns empty text when the
// local-time conversion cannot represent the moment or its year has no four-digit form
// (before year 0 or after 9999): never a wrapped or garbled date.
std::string localDateTextFromAppleSeconds(std::int64_t secondsSince2001);

// The column that SQLite's datetime() made, when it is date text; empty text for NULL and for
// anything of another shape. datetime() writes the years before 1 with a minus sign
// ("-1168-02-16 14:13:12"): a moment that has no date text here, so no date rather than a
// wrong one.
std::string dateTextOfSqlColumn(const char* value);

} // namespace lumidex
