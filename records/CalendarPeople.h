// The people of Calendar.sqlitedb's events: the Participant rows (organizers and attendees alike),
// named from the Identity table where the database has one.
#pragma once

#include "records/BackupDatabase.h"
#include "records/CategoryRecords.h"

#include <cstdint>
#include <vector>

namespace lumidex {

struct CalendarPerson
{
    std::int64_t rowId = 0;   // Participant ROWID, which an event's organizer_id names
    std::int64_t ownerId = 0; // the event it belongs to
    CalendarAttendee attendee;
};

// Appends every Participant row of the open database that has an owner. The name is the
// identity's display name, else its first and last name; the address the row's e-mail address,
// else its phone number, else the identity's address, without a "mailto:" in front. Returns 0
// (also when there is no Participant table), or the statement's result (statementResult).
std::int32_t readCalendarPeople(BackupDatabase& database, std::vector<CalendarPerson>& people);

} // namespace lumidex
