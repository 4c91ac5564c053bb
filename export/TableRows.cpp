#include "export/TableRows.h"

#include "export/CallStatus.h"
#include "export/ChatAttachments.h"
#include "export/DurationText.h"
#include "export/HtmlTemplate.h"
#include "export/PageText.h"

#include <initializer_list>

namespace lumidex {

namespace {

std::string row(std::initializer_list<std::string> cells)
{
    std::string text = "\t<tr>";
    for (const std::string& cell : cells) {
        text += "<td>" + cell + "</td>";
    }
    text += "</tr>\r\n";
    return text;
}

std::string durationCell(std::int32_t seconds)
{
    return seconds == unknownDuration || seconds < 0 ? std::string() : durationText(seconds);
}

std::string recordingCell(const RecordingCopy& copy)
{
    if (copy.state != RecordingCopy::State::Copied) {
        return recordingFileText(copy);
    }
    return "<a href=\"" + relativeHref(copy.name) + "\">" + htmlEscape(copy.name) + "</a>";
}

} // namespace

std::string contactRow(const ContactRecord& contact)
{
    return row({htmlEscape(contact.name), replaceAll(htmlEscape(contact.phone), "\n", "<br />"),
                htmlEscape(contact.email), htmlEscape(contact.addressText), htmlEscape(contact.homePage),
                htmlEscape(contact.socialText), htmlEscape(contact.organization)});
}

std::string callRow(const CallRecord& call)
{
    return row({htmlEscape(call.contactName), htmlEscape(call.address), htmlEscape(call.dateText),
                callDirectionText(call), callOutcomeText(call)});
}

std::string noteRow(const NoteRecord& note)
{
    return row({htmlEscape(note.title), htmlEscape(note.dateText), htmlEscape(note.body)});
}

std::string recordingFileText(const RecordingCopy& copy)
{
    switch (copy.state) {
    case RecordingCopy::State::Copied:
        return copy.name;
    case RecordingCopy::State::NotInBackup:
        return "not in the backup";
    case RecordingCopy::State::NotCopied:
        break;
    }
    return "not copied";
}

std::string_view keptOrDeleted(std::int32_t isDeleted)
{
    return isDeleted != 0 ? "deleted" : "kept";
}

std::string voicemailRow(const VoicemailRecord& voicemail, const RecordingCopy& copy)
{
    const std::string& number = voicemail.sender.empty() ? voicemail.callbackNumber : voicemail.sender;
    return row({htmlEscape(voicemail.contactName), htmlEscape(number), htmlEscape(voicemail.dateText),
                durationCell(voicemail.duration), std::string(keptOrDeleted(voicemail.isDeleted)),
                recordingCell(copy)});
}

std::string voiceMemoRow(const VoiceMemoRecord& memo, const RecordingCopy& copy)
{
    return row({htmlEscape(memo.title), htmlEscape(memo.dateText), durationCell(memo.duration),
                std::string(keptOrDeleted(memo.isDeleted)), recordingCell(copy)});
}

std::string calendarEventRow(const CalendarEventRecord& event)
{
    std::string place = event.location;
    if (!event.locationAddress.empty() && event.locationAddress != event.location) {
        place += place.empty() ? event.locationAddress : "\n" + event.locationAddress;
    }
    return row({htmlEscape(event.title), htmlEscape(event.startText), htmlEscape(event.endText),
                htmlEscape(event.calendarName), htmlEscape(place)});
}

std::string reminderRow(const ReminderRecord& reminder)
{
    std::string completed;
    if (reminder.completed) {
        completed = reminder.completedText.empty() ? "yes" : reminder.completedText;
    }
    return row({htmlEscape(reminder.title), htmlEscape(reminder.listName), htmlEscape(reminder.dueText),
                htmlEscape(completed)});
}

std::string safariHistoryRow(const SafariHistoryRecord& visit)
{
    std::string address;
    appendLinkOrText(address, visit.url, visit.url);
    return row({htmlEscape(visit.title), address, htmlEscape(visit.lastVisitText),
                std::to_string(visit.visitCount)});
}

} // namespace lumidex
