// Strict number and date conversions for the later categories' readers.
#include "records/StoredValues.h"

#include "records/DateText.h"
#include "records/Records.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace lumidex {

namespace {

// Seconds that reach far beyond year 9999 either way; a moment outside them has no date text,
// and keeping to them keeps every conversion below inside 64 bits.
constexpr double furthestSeconds = 1e12;

// Whole seconds of a stored moment, or nothing where it has no date text.
std::optional<std::int64_t> wholeSeconds(const char* value)
{
    const std::optional<double> seconds = storedNumber(value);
    if (!seconds || std::fabs(*seconds) > furthestSeconds) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::floor(*seconds));
}

} // namespace

std::optional<double> storedNumber(const char* value)
{
    if (!value) {
        return std::nullopt;
    }
    std::string_view text(value);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double number = 0;
    // from_chars, not strtod: the program's locale may want a decimal comma.
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() ||
        !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

std::int32_t storedDuration(const char* value, double longestSeconds)
{
    const std::optional<double> seconds = storedNumber(value);
    if (!seconds || *seconds < 0 || *seconds > longestSeconds) {
        return unknownDuration;
    }
    return static_cast<std::int32_t>(*seconds);
}

std::int32_t storedInteger(const char* value, std::int32_t otherwise)
{
    const std::optional<double> number = storedNumber(value);
    if (!number) {
        return otherwise;
    }
    constexpr double lowest = -2147483648.0;
    constexpr double highest = 2147483647.0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(*number), lowest, highest));
}

std::string localDateTextOfAppleSeconds(const char* value)
{
    const std::optional<std::int64_t> seconds = wholeSeconds(value);
    return seconds ? localDateTextFromAppleSeconds(*seconds) : std::string();
}

std::string localDateTextOfUnixSeconds(const char* value)
{
    const std::optional<std::int64_t> seconds = wholeSeconds(value);
    return seconds ? localDateTextFromAppleSeconds(*seconds - appleEpochOffsetSeconds) : std::string();
}

std::string utcDateTextOfAppleSeconds(const char* value)
{
    const std::optional<std::int64_t> seconds = wholeSeconds(value);
    if (!seconds) {
        return {};
    }
    const auto moment = static_cast<std::time_t>(*seconds + appleEpochOffsetSeconds);
    std::tm utc {};
    if (!::gmtime_r(&moment, &utc)) {
        return {};
    }
    const long long year = static_cast<long long>(utc.tm_year) + 1900;
    if (year < 0 || year > 9999) {
        return {};
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d", year, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

} // namespace lumidex
