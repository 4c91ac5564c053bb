// The calendar reader: the events of Calendar.sqlitedb (CalendarItem), each with its calendar's
// title, its place (Location), how it repeats (Recurrence) and who takes part (Participant, with
// Identity for names where the database has it). Tables and columns are taken as the database
// has them: iOS 6 keeps no end zone, no place address and no phone numbers, and each missing one
// leaves its field empty.
#pragma once

#include "records/CategoryRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex {

// Replaces `events` with the calendar items that are no reminders (entity_type 3 is a reminder
// of iOS 12 and earlier), in start order. An item whose zone is "_float", NULL or empty is
// floating: its times are the wall times it was stored as (read as UTC), others the machine's
// local times. The end takes the start's zone where the database keeps no end zone. Of the
// Recurrence rows of an item the first counts; frequency codes 1 to 4 are daily to yearly, and a
// rule with another code gives no recurrence. Returns 0; the open code of the database (a missing
// file: SQLITE_CANTOPEN); result::SqlFailed when there is no CalendarItem table (also for a file
// that is no database) or a statement fails, with what was read before kept (events without
// their recurrence or people when those statements fail); result::Stopped or
// result::ReadLimitReached from the calling thread's read scope, likewise.
std::int32_t readCalendarEvents(const std::string& path, std::vector<CalendarEventRecord>& events);

// A stored zone name when it looks like one (letters, digits, "_", "/", "+", "-"; at most 64
// characters); empty otherwise, and for "_float".
std::string calendarZoneName(std::string_view stored);

} // namespace lumidex
