// Calendar events and reminders as iCalendar files (RFC 5545), made with libical, which folds
// the lines at 75 octets between characters, escapes TEXT values and ends lines with CR LF.
// One file per calendar or reminder list: a VCALENDAR with a VEVENT or VTODO per record.
#pragma once

#include "records/CategoryRecords.h"

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex {

// The events of one calendar named `calendarName`. All-day events have VALUE=DATE dates; an
// event in a known zone has its wall times there with TZID and the zone's VTIMEZONE (one per
// zone used), one in an unknown zone its times in UTC, a floating one its times without a zone.
// The recurrence becomes an RRULE (FREQ, INTERVAL, COUNT or UNTIL, and BYDAY, BYMONTHDAY and
// BYMONTH where the stored specifier is made only of those); notes, place, web address,
// organizer and attendees (CN and PARTSTAT) go with it. `stamp` is the DTSTAMP of every event.
// Record dates that are not "YYYY-MM-DD hh:mm:ss" are left out. Every UID is made from the
// record, so a second export of the same event gives the same UID.
std::string calendarIcsText(const std::vector<const CalendarEventRecord*>& events,
                            std::string_view calendarName, std::time_t stamp);

// The reminders of one list: a VTODO each with SUMMARY, DESCRIPTION, DUE (a date for one due on
// a day), STATUS (COMPLETED or NEEDS-ACTION), COMPLETED and PRIORITY.
std::string remindersIcsText(const std::vector<const ReminderRecord*>& reminders, std::string_view listName,
                             std::time_t stamp);

// The RRULE value of a recurrence, without UNTIL; empty when it does not repeat. The
// specifier's parts (D=days with their week numbers, O=days of the month, M=months) become
// BYDAY, BYMONTHDAY and BYMONTH when every part is one of those and well formed for the
// frequency; otherwise none of them is taken, and the event repeats on its start's day.
std::string recurrenceRuleText(const CalendarRecurrence& recurrence);

} // namespace lumidex
