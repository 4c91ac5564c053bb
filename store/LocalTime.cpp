// UTC to local date text with plain calendar arithmetic, so that no tm_year range limits which
// years convert; the C library gives only the zone's offset at the moment (localtime_r's
// tm_gmtoff), which carries its daylight saving rules.
#include "store/LocalTime.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>

namespace lumidex {

namespace {

// atol-like: optional blanks and sign, then decimal digits up to the first non-digit; no digits
// give 0. Saturates instead of overflowing.
long leadingNumber(std::string_view text)
{
    std::size_t position = 0;
    while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position]))) {
        ++position;
    }
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    long value = 0;
    for (; position < text.size() && std::isdigit(static_cast<unsigned char>(text[position])); ++position) {
        if (value < 100000000L) {
            value = value * 10 + (text[position] - '0');
        }
    }
    return negative ? -value : value;
}

// Finds `separator` at or after `from`; returns the position just behind it.
std::optional<std::size_t> after(std::string_view text, char separator, std::size_t from)
{
    const std::size_t found = text.find(separator, from);
    if (found == std::string_view::npos) {
        return std::nullopt;
    }
    return found + 1;
}

bool isLeapYear(long year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

long daysInMonth(long year, long month)
{
    constexpr long days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day)
{
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(std::int64_t days, std::int64_t& year, std::int64_t& month, std::int64_t& day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    year = yearOfEra + era * 400 + (month <= 2);
}

// The UTC calendar text of seconds since 1970.
std::string dateTextOfSeconds(std::int64_t seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t secondOfDay = seconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    civilFromDays(days, year, month, day);

    char formatted[128];
    std::snprintf(formatted, sizeof formatted, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld",
                  static_cast<long long>(year), static_cast<long long>(month), static_cast<long long>(day),
                  static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60));
    return formatted;
}

// Seconds since 1970 of the UTC date text; nothing when it does not parse or is no real time.
std::optional<std::int64_t> utcSecondsOfText(std::string_view text)
{
    const auto monthAt = after(text, '-', 0);
    const auto dayAt = monthAt ? after(text, '-', *monthAt) : std::nullopt;
    const auto hourAt = dayAt ? after(text, ' ', *dayAt) : std::nullopt;
    const auto minuteAt = hourAt ? after(text, ':', *hourAt) : std::nullopt;
    const auto secondAt = minuteAt ? after(text, ':', *minuteAt) : std::nullopt;
    if (!secondAt) {
        return std::nullopt;
    }
    const long year = leadingNumber(text);
    const long month = leadingNumber(text.substr(*monthAt));
    const long day = leadingNumber(text.substr(*dayAt));
    const long hour = leadingNumber(text.substr(*hourAt));
    const long minute = leadingNumber(text.substr(*minuteAt));
    const long second = leadingNumber(text.substr(*secondAt));

    // The range of a system calendar time: years 1601 to 30827.
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

} // namespace

std::string utcToLocalText(std::string_view text)
{
    const std::optional<std::int64_t> seconds = utcSecondsOfText(text);
    return seconds ? unixSecondsToLocalText(*seconds) : std::string();
}

std::string utcToLocalText(std::string_view text, long biasMinutes)
{
    const std::optional<std::int64_t> seconds = utcSecondsOfText(text);
    return seconds ? dateTextOfSeconds(*seconds - static_cast<std::int64_t>(biasMinutes) * 60)
                   : std::string();
}

std::string unixSecondsToLocalText(std::int64_t seconds)
{
    // Far beyond any calendar text, and where adding the offset could overflow.
    constexpr std::int64_t limit = std::int64_t {1} << 50;
    if (seconds > limit || seconds < -limit || seconds > std::numeric_limits<std::time_t>::max() ||
        seconds < std::numeric_limits<std::time_t>::min()) {
        return {};
    }
    // The zone as TZ names it now: the C library reads it again only when asked.
    ::tzset();
    const auto moment = static_cast<std::time_t>(seconds);
    std::tm local {};
    if (!::localtime_r(&moment, &local)) {
        return {};
    }
    return dateTextOfSeconds(seconds + local.tm_gmtoff);
}

} // namespace lumidex
