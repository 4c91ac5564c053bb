// Local date text through the C library's localtime_r, which applies the zone's daylight
// saving rules just as the local calendar time of the machine does.
#include "records/DateText.h"

#include "records/ColumnValues.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <string_view>

namespace lumidex {

void refreshLocalTimeZone()
{
    ::tzset();
}

namespace {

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
    const long long year = static_cast<long long>(local.tm_year) + 1900;
    if (year < 0 || year > 9999) {
        return {};
    }
    // "%04d-%02d-%02d %02d:%02d:%02d", written digit by digit: this runs once per message.
    std::string text = "0000-00-00 00:00:00";
    const auto putDigits = [&text](std::size_t end, long long value, int digits) {
        for (int index = 0; index < digits; ++index, value /= 10) {
            text[end - static_cast<std::size_t>(index)] = static_cast<char>('0' + value % 10);
        }
    };
    putDigits(3, year, 4);
    putDigits(6, local.tm_mon + 1, 2);
    putDigits(9, local.tm_mday, 2);
    putDigits(12, local.tm_hour, 2);
    putDigits(15, local.tm_min, 2);
    putDigits(18, local.tm_sec, 2);
    return text;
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

std::string localDateTextOfColumn(const char* value)
{
    if (!value) {
        return {};
    }
    const std::string_view text(value);
    if (text == "Inf" || text == "-Inf" || text == "+Inf") {
        return {};
    }
    if (isExponentForm(text)) {
        // from_chars, not strtod: the program's locale may want a decimal comma.
        double seconds = 0;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (parsed.ec == std::errc::result_out_of_range) {
            return {};
        }
        if (parsed.ec == std::errc()) {
            // Beyond this the conversion to an integer is undefined, and every such moment is
            // far outside the calendar anyway.
            if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.0e18) {
                return {};
            }
            return localDateTextFromAppleSeconds(static_cast<std::int64_t>(seconds));
        }
    }
    return localDateTextFromAppleSeconds(columnInteger64(value));
}

std::string dateTextOfSqlColumn(const char* value)
{
    if (!value) {
        return {};
    }
    static constexpr std::string_view shape = "dddd-dd-dd dd:dd:dd";
    const std::string_view text(value);
    if (text.size() != shape.size()) {
        return {};
    }
    for (std::size_t index = 0; index < shape.size(); ++index) {
        const bool fits =
            shape[index] == 'd' ? text[index] >= '0' && text[index] <= '9' : text[index] == shape[index];
        if (!fits) {
            return {};
        }
    }
    return std::string(text);
}

std::string localDateTextOfSqlColumn(const char* value)
{
    const std::string utcText = dateTextOfSqlColumn(value);
    if (utcText.empty()) {
        return {};
    }
    const auto number = [&utcText](std::size_t from, std::size_t digits) {
        int result = 0;
        for (std::size_t index = from; index < from + digits; ++index) {
            result = result * 10 + (utcText[index] - '0');
        }
        return result;
    };
    std::tm utc {};
    utc.tm_year = number(0, 4) - 1900;
    utc.tm_mon = number(5, 2) - 1;
    utc.tm_mday = number(8, 2);
    utc.tm_hour = number(11, 2);
    utc.tm_min = number(14, 2);
    utc.tm_sec = number(17, 2);
    // timegm normalises what datetime() never writes (a 61st second, a 31st of June); the
    // moment it names is still the one meant.
    return localDateTextFromUnixSeconds(static_cast<std::int64_t>(::timegm(&utc)));
}

} // namespace lumidex
