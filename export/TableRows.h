// The rows of the run's table pages: contacts, call history, notes, voicemail, voice memos,
// calendar events, reminders and Safari's history.
#pragma once

#include "records/CategoryRecords.h"
#include "records/Records.h"

#include <string>
#include <string_view>

namespace lumidex {

// "\t<tr>" + cells + "</tr>\r\n", every value escaped.
// Contacts: name, phones (one per line, joined by "<br />"), email, address, home page, social
// profile, organization.
std::string contactRow(const ContactRecord& contact);
// Calls: name, number, date, direction and outcome (export/CallStatus.h).
std::string callRow(const CallRecord& call);
// Notes: title, date, body.
std::string noteRow(const NoteRecord& note);

// What became of a recording a row names: copied under `name` (relative to the page), or not.
struct RecordingCopy
{
    enum class State
    {
        Copied,
        NotInBackup,
        NotCopied
    };
    State state = State::NotCopied;
    std::string name;
};
// The words of a recording's file cell: its name, "not in the backup" or "not copied".
std::string recordingFileText(const RecordingCopy& copy);
// "deleted" for a record with its deleted mark, else "kept".
std::string_view keptOrDeleted(std::int32_t isDeleted);

// Voicemail: from (contact name), number, date, duration, status, file (linked to the copy).
std::string voicemailRow(const VoicemailRecord& voicemail, const RecordingCopy& copy);
// Voice memos: title, date, duration, status, file (linked to the copy).
std::string voiceMemoRow(const VoiceMemoRecord& memo, const RecordingCopy& copy);
// Calendar events: title, start, end, calendar, location.
std::string calendarEventRow(const CalendarEventRecord& event);
// Reminders: title, list, due, completed (its date, or "yes" without one; empty when open).
std::string reminderRow(const ReminderRecord& reminder);
// Safari history: title, address (a link only for http and https), last visit, visits.
std::string safariHistoryRow(const SafariHistoryRecord& visit);

} // namespace lumidex
