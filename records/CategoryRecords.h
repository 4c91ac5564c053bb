// The records of the categories that came after the first five: voicemail, voice memos, calendar
// events, reminders, and Safari's history and bookmarks. Plain values that own their UTF-8 text,
// like those of records/Records.h; every record starts with `isDeleted` and carries the place a
// deleted one was found in. Dates are local date text, empty where the database holds none or
// one outside the calendar; a file is named relative to a folder, never as a checked path.
#pragma once

#include "records/DeletedSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumidex {

// One voicemail of voicemail.db.
struct VoicemailRecord
{
    std::int32_t isDeleted = 0;  // 1 for a voicemail in the phone's deleted messages
    std::int64_t rowId = 0;      // ROWID, which names its audio file
    std::string dateText;        // when it was left
    std::string sender;          // the caller's number; may be empty
    std::string callbackNumber;  // the number to call back; may be empty
    std::string contactName;     // the address-book name of the sender, as for calls; empty: none matched
    std::int32_t duration = 0;   // whole seconds, or unknownDuration
    std::string trashedDateText; // when it was deleted; empty for a kept one
    std::int64_t flags = 0;      // the stored flags
    std::string audioFileName;   // "<ROWID>.amr", beside the database in voicemailFolder
    std::string audioPath;       // its stored file in the backup, found by the data source; empty: none
    DeletedSource deletedSource = DeletedSource::None;
};

// One recording of the Voice Memos app.
struct VoiceMemoRecord
{
    std::int32_t isDeleted = 0;  // 1 for a memo in "Recently Deleted"
    std::string dateText;        // when it was recorded
    std::string title;           // the name the user sees; may be empty
    std::int32_t duration = 0;   // whole seconds, or unknownDuration
    std::string fileName;        // its audio file relative to the database's folder; empty: none or unsafe
    std::string audioPath;       // its stored file in the backup, found by the data source; empty: none
    std::string deletedDateText; // when it went to "Recently Deleted"
    DeletedSource deletedSource = DeletedSource::None;
};

// One person invited to an event.
struct CalendarAttendee
{
    std::string name;        // display name, or first and last name; may be empty
    std::string address;     // e-mail address or phone number; may be empty
    std::int32_t status = 0; // the stored participation status (0 unknown)
};

// How an event repeats, as far as the database says it clearly.
struct CalendarRecurrence
{
    std::string frequency;     // "DAILY", "WEEKLY", "MONTHLY" or "YEARLY"; empty: does not repeat
    std::int32_t interval = 1; // every so many periods, at least 1
    std::int32_t count = 0;    // how many times in all; 0 when not limited by a count
    std::string untilText;     // the last day it repeats; empty when not limited by a date
    std::string specifier;     // the stored by-day / by-month rule text ("D=0MO,0WE"); empty when none
};

// One event of Calendar.sqlitedb.
struct CalendarEventRecord
{
    std::int32_t isDeleted = 0;
    std::int64_t rowId = 0;      // CalendarItem ROWID
    std::string title;           // summary
    std::string notes;           // description
    std::string location;        // the place's title
    std::string locationAddress; // its address where the database keeps one
    std::string startText;       // the start: local time, or wall time for a floating event
    std::string endText;         // the end, the same way
    std::string startTimeZone;   // the zone's Olson name; empty when floating or not a zone name
    std::string endTimeZone;     // the end's zone the same way
    bool floating = false;       // wall-clock times without a zone (all-day events and some others)
    bool allDay = false;
    std::string calendarName; // the title of its calendar
    std::string url;
    std::string organizer; // the organizer's name or address; empty when none
    std::vector<CalendarAttendee> attendees {};
    CalendarRecurrence recurrence {};
    std::string createdText;
    std::string modifiedText;
    DeletedSource deletedSource = DeletedSource::None;
};

// One reminder of the reminder stores, or of Calendar.sqlitedb on older iOS.
struct ReminderRecord
{
    std::int32_t isDeleted = 0; // 1 for a reminder marked for deletion but not yet purged
    std::string title;
    std::string notes;
    std::string dueText;    // when it is due; empty when it has no due date
    bool dueAllDay = false; // due on a day rather than at a time
    bool completed = false;
    std::string completedText; // when it was completed
    std::string createdText;
    std::string listName;      // the name of its list; may be empty
    std::int32_t priority = 0; // the stored priority (0 none, 1 high ... 9 low)
    bool flagged = false;
    DeletedSource deletedSource = DeletedSource::None;
};

// One visited address of Safari's history.
struct SafariHistoryRecord
{
    std::int32_t isDeleted = 0;
    std::string url;
    std::string title;           // the title of its latest visit that had one
    std::string lastVisitText;   // its latest visit
    std::int64_t visitCount = 0; // visits in all, as stored
    DeletedSource deletedSource = DeletedSource::None;
};

// One bookmark of Safari, or one page of its Reading List.
struct SafariBookmarkRecord
{
    std::int32_t isDeleted = 0; // 1 for a bookmark deleted on the phone and waiting to be synced away
    std::string title;
    std::string url;
    std::string folderPath;   // its folders' titles from the top, joined by "/"; empty at the top
    bool readingList = false; // a page of the Reading List rather than a bookmark
    DeletedSource deletedSource = DeletedSource::None;
};

} // namespace lumidex
