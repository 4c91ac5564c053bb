// The reminder reader, for each of the three places reminders have lived: the reminder stores
// "Data-<name>.sqlite" of iOS 16 and later (ZREMCDREMINDER, lists in ZREMCDBASELIST), those of
// iOS 13 to 15 (ZREMCDOBJECT rows of the REMCDReminder entity, lists among the same rows), and
// Calendar.sqlitedb of iOS 12 and earlier (CalendarItem rows of entity_type 3). The layout and its
// columns are chosen by what the database holds, in that order.
#pragma once

#include "records/CategoryRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumidex {

// Appends the reminders of the database at `path` to `reminders` in the table's order, so that
// the stores of every account can go into one list. A store's reminder marked for deletion
// (ZMARKEDFORDELETION 1) is deleted (isDeleted 1, DeletedSource::Trash). In Calendar.sqlitedb a
// reminder with a completion date is completed. Returns 0 (also for a store whose entity table
// names no reminder entity, and for a calendar that does not tell reminders from events); the open
// code of the database (a missing file: SQLITE_CANTOPEN); result::SqlFailed when it holds none of
// the three layouts (also for a file that is no database) or the statement fails, with the rows
// read before kept; result::Stopped or result::ReadLimitReached from the calling thread's read
// scope, likewise.
std::int32_t readReminders(const std::string& path, std::vector<ReminderRecord>& reminders);

} // namespace lumidex
