// Local date text through the C library's localtime_r, which applies the zone's daylight
// saving rules just as the local calendar time of the machine does.
#include "records/DateText.h"

#include "records/ColumnValues.h"
#include "records/TextOrder.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <string_view>

namespace lumidex {

void refreshLocalTimeZone()
{
    ::tzset();
}

namespace {

constexpr std::int64_t secondsPerDay = 86400;

// "%04d-%02d-%02d %02d:%02d:%02d", written digit by digit: this runs once per message. Empty
// for a year without four digits.
std::string dateText(long long year, long long month, long long day, long long hour, long long minute,
                     long long second)
{
    if (year < 0 || year > 9999) {
        return {};
    }
    std::string text = "0000-00-00 00:00:00";
    const auto putDigits = [&text](std::size_t end, long long value, int digits) {
        for (int index = 0; index < digits; ++index, value /= 10) {
            text[end - static_cast<std::size_t>(index)] = static_cast<char>('0' + value % 10);
        }
    };
    putDigits(3, year, 4);
    putDigits(6, month, 2);
    putDigits(9, day, 2);
    putDigits(12, hour, 2);
    putDigits(15, minute, 2);
    putDigits(18, second, 2);
    return text;
}

// The local date text of a moment given in seconds since 1970 (UTC).
std::string localDateTextFromUnixSeconds(std::int64_t unixSeconds)
{
    if (unixSeconds > std::numeric_limits<std::time_t>::max() ||
        unixSeconds < std::numeric_limits<std::time_t>::min()) {
        return {};
    }
    const auto moment = static_cast<std::time_t>(unixSeconds);
    std::tm local {};
    if (!::localtime_r(&moment, &local)) {
        return {};
    }
    return dateText(static_cast<long long>(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour, local.tm_min, local.tm_sec);
}

// The seconds from 1970-01-01 00:00:00 to the calendar time of `fields` on the same clock.
std::int64_t calendarSeconds(const std::tm& fields)
{
    const std::chrono::sys_days day = std::chrono::year {fields.tm_year + 1900} /
        std::chrono::month {static_cast<unsigned>(fields.tm_mon + 1)} /
        std::chrono::day {static_cast<unsigned>(fields.tm_mday)};
    return static_cast<std::int64_t>(day.time_since_epoch().count()) * secondsPerDay + fields.tm_hour * 3600 +
        fields.tm_min * 60 + fields.tm_sec;
}

// The date text of a calendar time given in seconds from 1970-01-01 00:00:00 on its own clock.
std::string dateTextOfCalendarSeconds(std::int64_t seconds)
{
    std::int64_t days = seconds / secondsPerDay;
    std::int64_t secondOfDay = seconds % secondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += secondsPerDay;
        --days;
    }
    // Far beyond the four-digit years, where the day count would not fit the calendar's type.
    if (days < -1000000 || days > 3000000) {
        return {};
    }
    const std::chrono::year_month_day date {std::chrono::sys_days {std::chrono::days {days}}};
    return dateText(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                    static_cast<unsigned>(date.day()), secondOfDay / 3600, secondOfDay / 60 % 60,
                    secondOfDay % 60);
}

} // namespace

std::string localDateTextFromAppleSeconds(std::int64_t secondsSince2001)
{
    if (secondsSince2001 > std::numeric_limits<std::int64_t>::max() - appleEpochOffsetSeconds) {
        return {};
    }
    return localDateTextFromUnixSeconds(secondsSince2001 + appleEpochOffsetSeconds);
}

namespace {

// Whether the text is a number in exponent form ("1.0e+20", "2.5e-05"): digits, a point, signs
// and one exponent mark, and nothing else (hexadecimal "0x1E" is not one).
bool isExponentForm(std::string_view text)
{
    bool hasExponent = false;
    for (const char character : text) {
        if (character == 'e' || character == 'E') {
            hasExponent = true;
        } else if (!(character >= '0' && character <= '9') && character != '.' && character != '+' &&
                   character != '-') {
            return false;
        }
    }
    return hasExponent;
}

} // namespace

namespace {

// The seconds since 2001 that a column holds, as localDateTextOfColumn reads them; nothing where
// it gives empty text.
std::optional<std::int64_t> appleSecondsOfColumn(const char* value)
{
    if (!value) {
        return std::nullopt;
    }
    const std::string_view text(value);
    if (text == "Inf" || text == "-Inf" || text == "+Inf") {
        return std::nullopt;
    }
    if (isExponentForm(text)) {
        // from_chars, not strtod: the program's locale may want a decimal comma.
        double seconds = 0;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (parsed.ec == std::errc::result_out_of_range) {
            return std::nullopt;
        }
        if (parsed.ec == std::errc()) {
            // Beyond this the conversion to an integer is undefined, and every such moment is
            // far outside the calendar anyway.
            if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.0e18) {
                return std::nullopt;
            }
            return static_cast<std::int64_t>(seconds);
        }
    }
    return columnInteger64(value);
}

} // namespace

std::string localDateTextOfColumn(const char* value)
{
    const std::optional<std::int64_t> seconds = appleSecondsOfColumn(value);
    return seconds ? localDateTextFromAppleSeconds(*seconds) : std::string();
}

namespace {

// Date text of the SQL form "dddd-dd-dd dd:dd:dd": its length, the places of its separators and
// of its digits. Checked field by field, since every message's date passes through here.
constexpr std::size_t sqlDateLength = 19;
constexpr std::size_t sqlDateDigits[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};

bool hasSqlDateShape(std::string_view text)
{
    if (text.size() != sqlDateLength || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':') {
        return false;
    }
    for (const std::size_t index : sqlDateDigits) {
        if (static_cast<unsigned char>(text[index] - '0') > 9) {
            return false;
        }
    }
    return true;
}

// The number written in `digits` digits from `from` of text of the SQL date shape.
int sqlDateNumber(std::string_view text, std::size_t from, std::size_t digits)
{
    int result = 0;
    for (std::size_t index = from; index < from + digits; ++index) {
        result = result * 10 + (text[index] - '0');
    }
    return result;
}

// The moment that UTC date text of the SQL date shape names, in seconds since 1970.
std::int64_t unixSecondsOfSqlDate(std::string_view text)
{
    std::tm utc {};
    utc.tm_year = sqlDateNumber(text, 0, 4) - 1900;
    utc.tm_mon = sqlDateNumber(text, 5, 2) - 1;
    utc.tm_mday = sqlDateNumber(text, 8, 2);
    utc.tm_hour = sqlDateNumber(text, 11, 2);
    utc.tm_min = sqlDateNumber(text, 14, 2);
    utc.tm_sec = sqlDateNumber(text, 17, 2);
    // timegm normalises what datetime() never writes (a 61st second, a 31st of June); the
    // moment it names is still the one meant.
    return static_cast<std::int64_t>(::timegm(&utc));
}

// Whether the local clock runs evenly through the hour that begins `hourStart` seconds after
// 1970 (UTC): no change of offset and no leap second in it. `localStart` is then the hour's first
// second on the local clock, counted from 1970 on that clock.
bool evenLocalHour(std::int64_t hourStart, std::int64_t& localStart)
{
    if (hourStart > std::numeric_limits<std::time_t>::max() - 3599 ||
        hourStart < std::numeric_limits<std::time_t>::min()) {
        return false;
    }
    const auto startMoment = static_cast<std::time_t>(hourStart);
    const auto lastMoment = static_cast<std::time_t>(hourStart + 3599);
    std::tm startLocal {};
    std::tm lastLocal {};
    if (!::localtime_r(&startMoment, &startLocal) || !::localtime_r(&lastMoment, &lastLocal)) {
        return false;
    }
    // The calendar's own type holds years up to 32767; beyond four digits there is no text anyway.
    const auto inCalendar = [](const std::tm& fields) {
        return fields.tm_year >= -1900 && fields.tm_year <= 9999 - 1900;
    };
    if (!inCalendar(startLocal) || !inCalendar(lastLocal)) {
        return false;
    }
    localStart = calendarSeconds(startLocal);
    return calendarSeconds(lastLocal) - localStart == 3599;
}

} // namespace

std::string dateTextOfSqlColumn(const char* value)
{
    if (!value || !hasSqlDateShape(value)) {
        return {};
    }
    return std::string(value);
}

std::string localDateTextOfSqlColumn(const char* value)
{
    if (!value || !hasSqlDateShape(value)) {
        return {};
    }
    return localDateTextFromUnixSeconds(unixSecondsOfSqlDate(value));
}

std::string CalendarDayTexts::textOf(std::int64_t seconds)
{
    std::int64_t day = seconds / secondsPerDay;
    std::int64_t secondOfDay = seconds % secondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += secondsPerDay;
        --day;
    }
    if (!m_day || *m_day != day) {
        m_day = day;
        m_dayText = dateTextOfCalendarSeconds(day * secondsPerDay);
        m_dayText.resize(std::min<std::size_t>(m_dayText.size(), dayTextLength));
    }
    if (m_dayText.empty()) {
        return {};
    }
    std::string text = m_dayText + "00:00:00";
    const auto putTwoDigits = [&text](std::size_t at, std::int64_t value) {
        text[at] = static_cast<char>('0' + value / 10);
        text[at + 1] = static_cast<char>('0' + value % 10);
    };
    putTwoDigits(dayTextLength, secondOfDay / 3600);
    putTwoDigits(dayTextLength + 3, secondOfDay / 60 % 60);
    putTwoDigits(dayTextLength + 6, secondOfDay % 60);
    return text;
}

std::string LocalDateTexts::ofSqlColumn(const char* value)
{
    if (!value) {
        return {};
    }
    const std::string_view text(value);
    if (!hasSqlDateShape(text)) {
        return {};
    }
    const int minute = sqlDateNumber(text, 14, 2);
    const int second = sqlDateNumber(text, 17, 2);
    if (minute > 59 || second > 59) {
        return localDateTextOfSqlColumn(value);
    }
    const std::string_view hour = text.substr(0, 13);
    if (hour != m_hour) {
        learnHour(hour);
    }
    if (!m_evenHour) {
        return localDateTextOfSqlColumn(value);
    }
    return m_days.textOf(m_localStart + minute * 60 + second);
}

void LocalDateTexts::learnHour(std::string_view hour)
{
    m_hour = hour;
    std::string start(hour);
    start += ":00:00";
    m_evenHour = evenLocalHour(unixSecondsOfSqlDate(start), m_localStart);
}

std::string LocalDateTexts::ofColumn(const char* value)
{
    const std::optional<std::int64_t> seconds = appleSecondsOfColumn(value);
    if (!seconds) {
        return {};
    }
    if (*seconds > std::numeric_limits<std::int64_t>::max() - appleEpochOffsetSeconds) {
        return {};
    }
    const std::int64_t unixSeconds = *seconds + appleEpochOffsetSeconds;
    std::int64_t hourStart = unixSeconds / 3600 * 3600;
    if (hourStart > unixSeconds) {
        hourStart -= 3600;
    }
    if (!m_momentHourStart || *m_momentHourStart != hourStart) {
        learnMomentHour(hourStart);
    }
    if (!m_evenMomentHour) {
        return localDateTextFromUnixSeconds(unixSeconds);
    }
    return m_days.textOf(m_momentLocalStart + (unixSeconds - hourStart));
}

void LocalDateTexts::learnMomentHour(std::int64_t hourStart)
{
    m_momentHourStart = hourStart;
    m_evenMomentHour = evenLocalHour(hourStart, m_momentLocalStart);
}

std::optional<std::int64_t> dateTextOrderKey(std::string_view dateText)
{
    if (dateText.empty()) {
        return 0;
    }
    if (!hasSqlDateShape(dateText)) {
        return std::nullopt;
    }
    std::int64_t key = 0;
    for (const std::size_t index : sqlDateDigits) {
        key = key * 10 + (dateText[index] - '0');
    }
    return key + 1;
}

void DateOrderWatch::add(std::string_view dateText)
{
    if (!m_inOrder) {
        return;
    }
    const std::optional<std::int64_t> key = dateTextOrderKey(dateText);
    if (!key || *key < m_last) {
        m_inOrder = false;
        return;
    }
    m_last = *key;
}

std::vector<std::size_t> orderByDateText(std::size_t count,
                                         const std::function<std::string_view(std::size_t)>& dateTextOf)
{
    struct KeyedPosition
    {
        std::int64_t key = 0;
        std::size_t position = 0;
    };
    std::vector<KeyedPosition> keys;
    keys.reserve(count);
    bool ascending = true;
    for (std::size_t position = 0; position < count; ++position) {
        const std::optional<std::int64_t> key = dateTextOrderKey(dateTextOf(position));
        if (!key) {
            return orderIgnoringCase(count, dateTextOf);
        }
        ascending = ascending && (keys.empty() || keys.back().key <= *key);
        keys.push_back({*key, position});
    }
    if (!ascending) {
        std::sort(keys.begin(), keys.end(),
                  [](const KeyedPosition& left, const KeyedPosition& right) { return left.key < right.key; });
    }
    std::vector<std::size_t> order;
    order.reserve(keys.size());
    for (const KeyedPosition& key : keys) {
        order.push_back(key.position);
    }
    return order;
}

} // namespace lumidex
