// Local date text through the C library's localtime_r, which applies the zone's daylight
// saving rules just as the local calendar time of the machine does.
#include "records/DateText.h"

#include <cstdio>
#include <ctime>
#include <limits>

namespace lumidex {

void refreshLocalTimeZone()
{
    ::tzset();
}

std::string localDateTextFromAppleSeconds(std::int64_t secondsSince2001)
{
    if (secondsSince2001 > std::numeric_limits<std::int64_t>::max() - appleEpochOffsetSeconds) {
        return {};
    }
    const std::int64_t unixSeconds = secondsSince2001 + appleEpochOffsetSeconds;
    if (unixSeconds > std::numeric_limits<std::time_t>::max() ||
        unixSeconds < std::numeric_limits<std::time_t>::min()) {
        return {};
    }
    const auto moment = static_cast<std::time_t>(unixSeconds);
    std::tm local {};
    if (!::localtime_r(&moment, &local)) {
        return {};
    }
    const long long year = static_cast<long long>(local.tm_year) + 1900;
    if (year < 0 || year > 9999) {
        return {};
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d", year, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

} // namespace lumidex
