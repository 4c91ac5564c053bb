/*
 * Writes a scan's results as JSON, one member per category, each an array of record objects;
 * Safari is an object holding two arrays. writeCategories is the entry point and hands each
 * category to a writer whose objects list their keys in alphabetical order, writing some keys only
 * where a record knows the value. The Messages and WhatsApp writers pass each conversation's
 * records through forEachFetchingAhead, which asks the processor for records and their texts some
 * places ahead of writing them. All output goes through the caller's JsonWriter, and nothing here
 * keeps state between calls.
 */
#include "cli/ScanJson.h"

#include "export/CallStatus.h"

namespace lumidex::cli {

namespace {

// A record's longer texts each sit on the heap apart from it, and the records of a list lie far
// from where the scan left them last. Fetched only when written, each costs a wait on memory,
// which made up most of the time the writing took; so the memory of the records some places on
// is asked for ahead, and the texts of the nearer ones, whose records have arrived by then.
constexpr std::size_t recordLookAhead = 16;
// With 16 and 8, the texts of record i+8 are asked for eight iterations after that record itself
// was.
constexpr std::size_t textLookAhead = 8;

// Touches every 64-byte step and then the last byte, so a range whose end crosses into another
// 64-byte block is covered. For 100 bytes this touches offsets 0, 64 and 99.
void prefetchBytes(const void* start, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(start);
    for (std::size_t offset = 0; offset < size; offset += 64) {
        __builtin_prefetch(bytes + offset);
    }
    __builtin_prefetch(bytes + size - 1);
}

// Prefetches only the first byte each text's data() points at, one request per argument.
template <typename... Texts>
void prefetchTexts(const Texts&... texts)
{
    (__builtin_prefetch(texts.data()), ...);
}

// Calls `write` for each record, fetching ahead the records and, with `prefetch`, their texts.
template <typename Record, typename Prefetch, typename Write>
void forEachFetchingAhead(const std::vector<Record>& records, Prefetch prefetch, Write write)
{
    // At index 0 this asks for record 16 and the texts of record 8. The first sixteen records are
    // never prefetched, and the texts of the first eight never are either. Near the end the guards
    // stop the requests: in a list of 20, records are prefetched only while index is 0 to 3.
    for (std::size_t index = 0; index < records.size(); ++index) {
        if (index + recordLookAhead < records.size()) {
            prefetchBytes(&records[index + recordLookAhead], sizeof(Record));
        }
        if (index + textLookAhead < records.size()) {
            prefetch(records[index + textLookAhead]);
        }
        write(records[index]);
    }
}

// "deletedSource": where a deleted record was found, for the records that know it; a live
// record's object stays as it was.
template <typename Record>
void writeDeletedSource(JsonWriter& json, const Record& record)
{
    // A live record, or a deleted one whose source is None, gets no key at all rather than a null.
    if (record.isDeleted != 0 && record.deletedSource != DeletedSource::None) {
        json.key<"deletedSource">().string(deletedSourceName(record.deletedSource));
    }
}

// "attachments": what a message carries, each {"fileId" (null when the backup lacks the file),
// "kind", "name", "size"}, a place adding "latitude" and "longitude" and a contact card
// "contactCard"; the attachment's own "dateText" and "isFromMe" where its row gives them.
void writeAttachments(JsonWriter& json, const AttachmentList& attachments)
{
    // Keys go in alphabetical order, which is why contactCard and dateText come before fileId.
    json.key<"attachments">().beginArray();
    for (const MessageAttachment& attachment : attachmentsOf(attachments)) {
        // A place needs both coordinates; with only one known, neither is written.
        const bool place = attachment.latitude && attachment.longitude;
        json.beginObject();
        if (attachment.kind == AttachmentKind::Contact) {
            json.key<"contactCard">().string(attachment.contactCard);
        }
        if (!attachment.dateText.empty()) {
            json.key<"dateText">().string(attachment.dateText);
        }
        json.key<"fileId">();
        // fileId is written as null for an attachment the backup lacks, so the key is present on
        // every attachment.
        if (attachment.inBackup()) {
            json.string(attachment.fileId);
        } else {
            json.null();
        }
        // isFromMe is optional here and is written as 1 or 0 only when the row gives it.
        if (attachment.isFromMe) {
            json.key<"isFromMe">().integer(*attachment.isFromMe ? 1 : 0);
        }
        json.key<"kind">().string(attachmentKindName(attachment.kind));
        if (place) {
            json.key<"latitude">().number(*attachment.latitude);
            json.key<"longitude">().number(*attachment.longitude);
        }
        json.key<"name">().string(attachment.name);
        json.key<"size">().unsignedInteger(attachment.size);
        json.endObject();
    }
    json.endArray();
}

template <typename Item>
void writeMedia(JsonWriter& json, const std::vector<Item>& items)
{
    json.beginArray();
    for (const Item& item : items) {
        json.beginObject();
        // Decided at compile time: item types that have an appName member write it, and the others
        // skip it.
        if constexpr (requires { item.appName; }) {
            json.key<"appName">().string(item.appName);
        }
        json.key<"name">().string(item.name);
        json.key<"path">().string(item.path);
        json.key<"size">().unsignedInteger(item.size);
        json.endObject();
    }
    json.endArray();
}

// A camera-roll item: the file, its Live Photo movie, and what the Photos library says of it,
// each field where it is known.
void writeCameraRoll(JsonWriter& json, const std::vector<MediaFileItem>& items)
{
    json.beginArray();
    for (const MediaFileItem& item : items) {
        // A null library means the Photos library knew nothing of the item, so the library keys
        // are left out and only the file's own keys remain.
        const PhotoAsset* library = item.library.get();
        json.beginObject();
        if (library != nullptr) {
            json.key<"albums">().beginArray();
            for (const std::string& album : library->albums) {
                json.string(album);
            }
            json.endArray();
            json.key<"dateTaken">().string(library->dateTaken);
            // deletedDate is written only for items the library has trashed.
            if (library->trashed) {
                json.key<"deletedDate">().string(library->trashedDate);
            }
        }
        writeDeletedSource(json, item);
        if (library != nullptr) {
            json.key<"favorite">().boolean(library->favorite);
            json.key<"height">().integer(library->height);
            json.key<"hidden">().boolean(library->hidden);
        }
        json.key<"isDeleted">().integer(item.isDeleted);
        // Latitude and longitude are written separately, with "live" between them, to keep the
        // keys in alphabetical order. Both are written only when both coordinates are known.
        if (library != nullptr && library->latitude && library->longitude) {
            json.key<"latitude">().number(*library->latitude);
        }
        json.key<"live">().boolean(item.isLivePhoto());
        if (library != nullptr && library->latitude && library->longitude) {
            json.key<"longitude">().number(*library->longitude);
        }
        // The three motion keys are written only for Live Photos.
        if (item.isLivePhoto()) {
            json.key<"motionName">().string(item.motionName);
            json.key<"motionPath">().string(item.motionPath);
            json.key<"motionSize">().unsignedInteger(item.motionSize);
        }
        json.key<"name">().string(item.name);
        if (library != nullptr) {
            json.key<"originalFileName">().string(library->originalFileName);
        }
        json.key<"path">().string(item.path);
        json.key<"size">().unsignedInteger(item.size);
        if (library != nullptr) {
            json.key<"width">().integer(library->width);
        }
        json.endObject();
    }
    json.endArray();
}

void writeMessages(JsonWriter& json, const ScanResults& results)
{
    json.beginArray();
    // Each conversation record carries the conversation's own fields. Its messages come from
    // results.conversations keyed by handleId, and a conversation with no entry there gets an
    // empty messages array.
    for (const MessageRecord& conversation : results.messages) {
        json.beginObject();
        json.key<"chatName">().string(conversation.chatName);
        json.key<"contactName">().string(conversation.contactName);
        json.key<"handle">().string(conversation.handle);
        json.key<"handleId">().integer(conversation.handleId);
        json.key<"isDeleted">().integer(conversation.isDeleted);
        json.key<"isGroup">().integer(conversation.isGroup);
        json.key<"messages">().beginArray();
        if (const auto found = results.conversations.find(conversation.handleId);
            found != results.conversations.end()) {
            const auto prefetch = [](const MessageRecord& message) {
                prefetchTexts(message.contactName, message.dateText, message.handle, message.text);
            };
            forEachFetchingAhead(found->second, prefetch, [&json](const MessageRecord& message) {
                json.beginObject();
                // Attachments come first because "attachments" sorts before every other key of a
                // message.
                writeAttachments(json, message.attachments);
                json.key<"contactName">().string(message.contactName);
                json.key<"dateText">().string(message.dateText);
                writeDeletedSource(json, message);
                json.key<"handle">().string(message.handle);
                json.key<"isDeleted">().integer(message.isDeleted);
                json.key<"isFromMe">().integer(message.isFromMe);
                json.key<"rowId">().integer(message.rowId);
                json.key<"text">().string(message.text);
                json.endObject();
            });
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
}

void writeWhatsApp(JsonWriter& json, const ScanResults& results)
{
    json.beginArray();
    // Messages are looked up in whatsAppChats by chatSession; a session with no entry writes an
    // empty array.
    for (const WhatsAppMessage& chat : results.whatsAppConversations) {
        json.beginObject();
        json.key<"chatSession">().integer(chat.chatSession);
        json.key<"isDeleted">().integer(chat.isDeleted);
        json.key<"memberJids">().string(chat.memberJids());
        json.key<"memberNames">().string(chat.memberNames());
        json.key<"messages">().beginArray();
        if (const auto found = results.whatsAppChats.find(chat.chatSession);
            found != results.whatsAppChats.end()) {
            const auto prefetch = [](const WhatsAppMessage& message) {
                prefetchTexts(message.dateText, message.pushName, message.senderName, message.text);
            };
            forEachFetchingAhead(found->second, prefetch, [&json](const WhatsAppMessage& message) {
                json.beginObject();
                writeAttachments(json, message.attachments);
                json.key<"dateText">().string(message.dateText);
                writeDeletedSource(json, message);
                json.key<"isDeleted">().integer(message.isDeleted);
                json.key<"isFromMe">().integer(message.isFromMe);
                json.key<"pk">().integer(message.pk);
                json.key<"pushName">().string(message.pushName);
                json.key<"senderName">().string(message.senderName);
                json.key<"text">().string(message.text);
                json.endObject();
            });
        }
        json.endArray();
        // partnerName is written after the messages array to keep the chat's keys in alphabetical
        // order.
        json.key<"partnerName">().string(chat.partnerName());
        json.endObject();
    }
    json.endArray();
}

void writeContacts(JsonWriter& json, const std::vector<ContactRecord>& contacts)
{
    json.beginArray();
    for (const ContactRecord& contact : contacts) {
        json.beginObject();
        json.key<"email">().string(contact.email);
        json.key<"homePage">().string(contact.homePage);
        json.key<"isDeleted">().integer(contact.isDeleted);
        json.key<"name">().string(contact.name);
        json.key<"organization">().string(contact.organization);
        json.key<"phone">().string(contact.phone);
        json.endObject();
    }
    json.endArray();
}

void writeCalls(JsonWriter& json, const std::vector<CallRecord>& calls)
{
    json.beginArray();
    for (const CallRecord& call : calls) {
        json.beginObject();
        json.key<"address">().string(call.address);
        json.key<"answered">().integer(call.answered);
        json.key<"contactName">().string(call.contactName);
        json.key<"dateText">().string(call.dateText);
        writeDeletedSource(json, call);
        json.key<"duration">().integer(call.duration);
        json.key<"isDeleted">().integer(call.isDeleted);
        // "outgoing" is the direction shownAsOutgoing derives for the call, rather than a stored
        // field.
        json.key<"outgoing">().boolean(shownAsOutgoing(call));
        json.endObject();
    }
    json.endArray();
}

void writeNotes(JsonWriter& json, const std::vector<NoteRecord>& notes)
{
    json.beginArray();
    for (const NoteRecord& note : notes) {
        json.beginObject();
        json.key<"body">().string(note.body);
        json.key<"dateText">().string(note.dateText);
        writeDeletedSource(json, note);
        json.key<"isDeleted">().integer(note.isDeleted);
        json.key<"title">().string(note.title);
        json.endObject();
    }
    json.endArray();
}

void writeVoicemails(JsonWriter& json, const std::vector<VoicemailRecord>& voicemails)
{
    json.beginArray();
    for (const VoicemailRecord& voicemail : voicemails) {
        json.beginObject();
        json.key<"audioFileName">().string(voicemail.audioFileName);
        json.key<"audioPath">().string(voicemail.audioPath);
        json.key<"callbackNumber">().string(voicemail.callbackNumber);
        json.key<"contactName">().string(voicemail.contactName);
        json.key<"dateText">().string(voicemail.dateText);
        writeDeletedSource(json, voicemail);
        json.key<"duration">().integer(voicemail.duration);
        json.key<"flags">().integer(voicemail.flags);
        json.key<"isDeleted">().integer(voicemail.isDeleted);
        json.key<"rowId">().integer(voicemail.rowId);
        json.key<"sender">().string(voicemail.sender);
        json.key<"trashedDateText">().string(voicemail.trashedDateText);
        json.endObject();
    }
    json.endArray();
}

void writeReminders(JsonWriter& json, const std::vector<ReminderRecord>& reminders)
{
    json.beginArray();
    for (const ReminderRecord& reminder : reminders) {
        json.beginObject();
        json.key<"completed">().boolean(reminder.completed);
        json.key<"completedText">().string(reminder.completedText);
        json.key<"createdText">().string(reminder.createdText);
        writeDeletedSource(json, reminder);
        json.key<"dueAllDay">().boolean(reminder.dueAllDay);
        json.key<"dueText">().string(reminder.dueText);
        json.key<"flagged">().boolean(reminder.flagged);
        json.key<"isDeleted">().integer(reminder.isDeleted);
        json.key<"listName">().string(reminder.listName);
        json.key<"notes">().string(reminder.notes);
        json.key<"priority">().integer(reminder.priority);
        json.key<"title">().string(reminder.title);
        json.endObject();
    }
    json.endArray();
}

// "recurrence": how the event repeats, null for one that does not.
void writeRecurrence(JsonWriter& json, const CalendarRecurrence& recurrence)
{
    json.key<"recurrence">();
    // An empty frequency marks an event that does not repeat, which writes null in place of an
    // object.
    if (recurrence.frequency.empty()) {
        json.null();
        return;
    }
    json.beginObject();
    json.key<"count">().integer(recurrence.count);
    json.key<"frequency">().string(recurrence.frequency);
    json.key<"interval">().integer(recurrence.interval);
    json.key<"specifier">().string(recurrence.specifier);
    json.key<"untilText">().string(recurrence.untilText);
    json.endObject();
}

void writeCalendarEvents(JsonWriter& json, const std::vector<CalendarEventRecord>& events)
{
    json.beginArray();
    for (const CalendarEventRecord& event : events) {
        json.beginObject();
        json.key<"allDay">().boolean(event.allDay);
        json.key<"attendees">().beginArray();
        for (const CalendarAttendee& attendee : event.attendees) {
            json.beginObject();
            json.key<"address">().string(attendee.address);
            json.key<"name">().string(attendee.name);
            json.key<"status">().integer(attendee.status);
            json.endObject();
        }
        json.endArray();
        json.key<"calendarName">().string(event.calendarName);
        json.key<"createdText">().string(event.createdText);
        writeDeletedSource(json, event);
        json.key<"endText">().string(event.endText);
        json.key<"endTimeZone">().string(event.endTimeZone);
        json.key<"floating">().boolean(event.floating);
        json.key<"isDeleted">().integer(event.isDeleted);
        json.key<"location">().string(event.location);
        json.key<"locationAddress">().string(event.locationAddress);
        json.key<"modifiedText">().string(event.modifiedText);
        json.key<"notes">().string(event.notes);
        json.key<"organizer">().string(event.organizer);
        writeRecurrence(json, event.recurrence);
        json.key<"rowId">().integer(event.rowId);
        json.key<"startText">().string(event.startText);
        json.key<"startTimeZone">().string(event.startTimeZone);
        json.key<"title">().string(event.title);
        json.key<"url">().string(event.url);
        json.endObject();
    }
    json.endArray();
}

void writeVoiceMemos(JsonWriter& json, const std::vector<VoiceMemoRecord>& memos)
{
    json.beginArray();
    for (const VoiceMemoRecord& memo : memos) {
        json.beginObject();
        json.key<"audioPath">().string(memo.audioPath);
        json.key<"dateText">().string(memo.dateText);
        json.key<"deletedDateText">().string(memo.deletedDateText);
        writeDeletedSource(json, memo);
        json.key<"duration">().integer(memo.duration);
        json.key<"fileName">().string(memo.fileName);
        json.key<"isDeleted">().integer(memo.isDeleted);
        json.key<"title">().string(memo.title);
        json.endObject();
    }
    json.endArray();
}

// {"bookmarks": [...], "history": [...]}: the bookmarks with the Reading List, and the visits.
void writeSafari(JsonWriter& json, const ScanResults& results)
{
    json.beginObject();
    // Bookmarks, including Reading List entries flagged by readingList, and history visits are
    // written under one category key as two arrays.
    json.key<"bookmarks">().beginArray();
    for (const SafariBookmarkRecord& bookmark : results.safariBookmarks) {
        json.beginObject();
        writeDeletedSource(json, bookmark);
        json.key<"folderPath">().string(bookmark.folderPath);
        json.key<"isDeleted">().integer(bookmark.isDeleted);
        json.key<"readingList">().boolean(bookmark.readingList);
        json.key<"title">().string(bookmark.title);
        json.key<"url">().string(bookmark.url);
        json.endObject();
    }
    json.endArray();
    json.key<"history">().beginArray();
    for (const SafariHistoryRecord& visit : results.safariHistory) {
        json.beginObject();
        writeDeletedSource(json, visit);
        json.key<"isDeleted">().integer(visit.isDeleted);
        json.key<"lastVisitText">().string(visit.lastVisitText);
        json.key<"title">().string(visit.title);
        json.key<"url">().string(visit.url);
        json.key<"visitCount">().integer(visit.visitCount);
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

} // namespace

void writeCategories(JsonWriter& json, const ScanResults& results)
{
    // Each member is a lambda holding results by reference, so results must outlive this call.
    // Safari's bookmarks and history both go under "Safari Bookmark".
    writeObject(
        json,
        {{"Camera Roll", [&](JsonWriter& out) { writeCameraRoll(out, results.cameraRoll); }},
         {"Photo Stream", [&](JsonWriter& out) { writeMedia(out, results.photoStream); }},
         {"App Photos", [&](JsonWriter& out) { writeMedia(out, results.appPhotos); }},
         {"App Videos", [&](JsonWriter& out) { writeMedia(out, results.appVideos); }},
         {"Messages", [&](JsonWriter& out) { writeMessages(out, results); }},
         {"Messages Attachments", [&](JsonWriter& out) { writeMedia(out, results.messageAttachments); }},
         {"Contacts", [&](JsonWriter& out) { writeContacts(out, results.contacts); }},
         {"Call History", [&](JsonWriter& out) { writeCalls(out, results.calls); }},
         {"Notes", [&](JsonWriter& out) { writeNotes(out, results.notes); }},
         {"WhatsApp", [&](JsonWriter& out) { writeWhatsApp(out, results); }},
         {"WhatsApp Attachments", [&](JsonWriter& out) { writeMedia(out, results.whatsAppAttachments); }},
         {"Voicemail", [&](JsonWriter& out) { writeVoicemails(out, results.voicemails); }},
         {"Reminders", [&](JsonWriter& out) { writeReminders(out, results.reminders); }},
         {"Calendar", [&](JsonWriter& out) { writeCalendarEvents(out, results.calendarEvents); }},
         {"Voice Memos", [&](JsonWriter& out) { writeVoiceMemos(out, results.voiceMemos); }},
         {"Safari Bookmark", [&](JsonWriter& out) { writeSafari(out, results); }},
         {"App Document", [&](JsonWriter& out) { writeMedia(out, results.appDocuments); }}});
}

} // namespace lumidex::cli
