// Date text, the "%04d-%02d-%02d %02d:%02d:%02d" form in which every record holds its dates,
// made from the Apple time values of the databases (seconds since 2001-01-01 00:00:00 UTC)
// outside SQL, in the machine's local time, or checked where SQL made it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex {

// Seconds from 1970-01-01 to 2001-01-01, both UTC.
constexpr std::int64_t appleEpochOffsetSeconds = 978307200;

// Re-reads the local time zone from the environment. Readers call it once before converting.
void refreshLocalTimeZone();

// The local calendar time of `secondsSince2001` as date text. Returns empty text when the
// local-time conversion cannot represent the moment or its year has no four-digit form
// (before year 0 or after 9999): never a wrapped or garbled date.
std::string localDateTextFromAppleSeconds(std::int64_t secondsSince2001);

// The local date text of a column that holds seconds since 2001, as SQLite hands its text over;
// empty text for NULL. Integers and other text are read by their leading digits (see
// columnInteger64). A real number of 1e15 and more, or below 1e-4, SQLite writes in exponent
// form ("1.0e+20"), and an infinity as "Inf": those are read whole, so that a moment far outside
// the calendar gives empty text rather than the date of its first digit.
std::string localDateTextOfColumn(const char* value);

// The column that SQLite's datetime() made, when it is date text; empty text for NULL and for
// anything of another shape. datetime() writes the years before 1 with a minus sign
// ("-1168-02-16 14:13:12"): a moment that has no date text here, so no date rather than a
// wrong one.
std::string dateTextOfSqlColumn(const char* value);

// The same UTC date text turned into the machine's local time of that moment, daylight saving
// included; empty text where dateTextOfSqlColumn gives empty text, or where the local time has
// no date text.
std::string localDateTextOfSqlColumn(const char* value);

// The date texts of calendar times given in seconds from 1970-01-01 00:00:00 on their own clock,
// for the many dates of one reading: the text of the last day met is kept, so that the dates of
// that day only write their time.
class CalendarDayTexts
{
public:
    // Empty text for a day outside the four-digit years.
    std::string textOf(std::int64_t seconds);

private:
    static constexpr std::size_t dayTextLength = 11; // "YYYY-MM-DD "
    std::optional<std::int64_t> m_day;
    std::string m_dayText; // empty for a day without date text
};

// localDateTextOfSqlColumn for the many dates of one reading, each its same text. It keeps the
// local time of the last UTC hour it met, so that the dates of that hour skip the time-zone
// lookups; an hour in which the local clock does not run evenly (a change of offset, a leap
// second) is converted date by date. Made after refreshLocalTimeZone, used by one thread.
class LocalDateTexts
{
public:
    std::string ofSqlColumn(const char* value);
    // localDateTextOfColumn, by the same remembered hours.
    std::string ofColumn(const char* value);

private:
    void learnHour(std::string_view hour);
    void learnMomentHour(std::int64_t hourStart);

    std::string m_hour;            // "YYYY-MM-DD HH" in UTC; empty before the first date
    std::int64_t m_localStart = 0; // the hour's first second on the local clock, from 1970
    bool m_evenHour = false;       // the local clock runs evenly through the whole hour
    // The same for the hour of the last moment given in seconds: its first second since 1970.
    std::optional<std::int64_t> m_momentHourStart;
    std::int64_t m_momentLocalStart = 0;
    bool m_evenMomentHour = false;
    CalendarDayTexts m_days;
};

// The date text "YYYY-MM-DD hh:mm:ss" as the number YYYYMMDDhhmmss + 1, and 0 for empty text:
// numbers that order as orderIgnoringCase orders the texts. Nothing for text of any other form.
std::optional<std::int64_t> dateTextOrderKey(std::string_view dateText);

// Watches the date texts of a list as they are added, one by one: the list is in order while
// each is empty or of the date form and none sorts before the one added before it. Then
// orderByDateText would leave the list as it is, and a reader need not call it.
class DateOrderWatch
{
public:
    void add(std::string_view dateText);
    bool inOrder() const { return m_inOrder; }

private:
    std::int64_t m_last = 0;
    bool m_inOrder = true;
};

// The positions 0 to count - 1 in the order of their date texts, exactly as orderIgnoringCase
// (records/TextOrder.h) gives it, ties included. Date text of this form is a number in disguise:
// sorting those numbers compares each pair as the text order does, without comparing texts.
// Text of any other form is ordered by orderIgnoringCase itself.
std::vector<std::size_t> orderByDateText(std::size_t count,
                                         const std::function<std::string_view(std::size_t)>& dateTextOf);

} // namespace lumidex
