// The blocks are built straight into one string: a page of tens of thousands of calls is made
// in about the time the recover run takes for its call-history page.
#include "export/PrintPage.h"

#include "export/CallStatus.h"
#include "export/ChatAttachments.h"
#include "export/DurationText.h"
#include "platform/Files.h"
#include "store/StatisticsObj.h"

#include <string_view>

namespace lumidex {

namespace {

// This is the template's place for the blocks; loadTemplate splits the file around its first
// occurrence.
constexpr std::string_view contentMark = "{|content|}";
// The print template is a small page; anything larger is not one of ours.
constexpr std::size_t maximumTemplateSize = 16u << 20;

// Besides escaping the four HTML specials, this turns every line break into <br>. "\r\n", a lone
// "\r" and a lone "\n" each give one, so "a\r\nb" becomes "a<br>b" rather than two breaks.
void appendValue(std::string& out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char character = text[i];
        switch (character) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\r':
            // Skipping the "\n" of a "\r\n" pair keeps the pair to a single <br>.
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            out += "<br>";
            break;
        case '\n':
            out += "<br>";
            break;
        default:
            out += character;
        }
    }
}

// A space keeps the value apart from its label in every view, also in those without the
// template's styles.
void appendLine(std::string& out, std::string_view label, std::string_view value)
{
    // Label and value both go through appendValue, so a label is escaped too and a multi-line
    // value keeps its breaks inside one paragraph.
    out += "<p><span>";
    appendValue(out, label);
    out += "</span> ";
    appendValue(out, value);
    out += "</p>\r\n";
}

// A line of a field most records leave empty (an event's place, notes, guests): printed only
// when set, so that a page of many records stays readable.
void appendLineIfAny(std::string& out, std::string_view label, std::string_view value)
{
    // An empty value prints nothing, not even its label.
    if (!value.empty()) {
        appendLine(out, label, value);
    }
}

void appendHeading(std::string& out, std::string_view tag, std::string_view kind, std::string_view text)
{
    // Tag and kind go in unescaped, and every caller here passes fixed words; only the heading
    // text is escaped.
    out += '<';
    out += tag;
    out += " class=\"";
    out += kind;
    out += "\">";
    appendValue(out, text);
    out += "</";
    out += tag;
    out += ">\r\n";
}

// The page's blocks with the category's heading before the first of them.
class Blocks
{
public:
    // Blocks holds references: out, labels and the heading's text must outlive it. Each build case
    // creates it on the stack for one call.
    Blocks(std::string& out, const PrintLabels& labels, std::string_view heading,
           const AttachmentPrinter* printer = nullptr)
        : m_out(out)
        , m_labels(labels)
        , m_heading(heading)
        , m_printer(printer)
    { }

    const PrintLabels& labels() const { return m_labels; }
    // What the page shows of the attachments' files; null: their lines alone.
    const AttachmentPrinter* printer() const { return m_printer; }
    // The string to append a block to, the heading already in it.
    std::string& next()
    {
        // The heading is written once, when the first block is asked for, so a category with no
        // chosen record adds nothing to the page.
        if (!m_headed) {
            appendHeading(m_out, "h2", "category", m_heading);
            m_headed = true;
        }
        return m_out;
    }

private:
    std::string& m_out;
    const PrintLabels& m_labels;
    std::string_view m_heading;
    const AttachmentPrinter* m_printer;
    // This is set by the first next() and never reset, so one Blocks writes at most one heading.
    bool m_headed = false;
};

bool isTicked(const PrintChoice& choice, std::size_t index)
{
    // A row past the end of ticked counts as not ticked, so rows that printChoiceOf never saw stay
    // out.
    return index < choice.ticked.size() && choice.ticked[index];
}

// Whether the row at `index` of a list goes into the page.
template <typename Record>
bool isChosen(const PrintChoice& choice, std::size_t index, const Record& record)
{
    // With deletedOnly, a ticked row goes in only when its record's isDeleted is non-zero; without
    // it, every ticked row does.
    return isTicked(choice, index) && (!choice.deletedOnly || record.isDeleted != 0);
}

bool isSet(const std::atomic<bool>& cancel)
{
    // The flag is only read to stop the loops; no other data is read through it, so a relaxed load
    // is enough.
    return cancel.load(std::memory_order_relaxed);
}

bool isNamed(const MessageRecord& message)
{
    // A contact name of "Unknown" counts as no name, just like an empty one.
    return !message.contactName.empty() && message.contactName != "Unknown";
}

// A group chat by its name; anyone else by the name and the number, or the number alone.
std::string conversationName(const MessageRecord& message)
{
    // A group with an empty chatName falls through to the rules for a person.
    if (message.isGroup != 0 && !message.chatName.empty()) {
        return message.chatName;
    }
    // With a name this gives "name (handle)"; without one, the handle alone.
    return isNamed(message) ? message.contactName + " (" + message.handle + ")" : message.handle;
}

std::string_view kindLabel(const PrintLabels& labels, AttachmentKind kind)
{
    // Other, and any value not listed, fall to the generic file label.
    switch (kind) {
    case AttachmentKind::Picture:
        return labels.picture;
    case AttachmentKind::Video:
        return labels.video;
    case AttachmentKind::Sound:
        return labels.sound;
    case AttachmentKind::Location:
        return labels.location;
    case AttachmentKind::Contact:
        return labels.contact;
    case AttachmentKind::Other:
        break;
    }
    return labels.file;
}

// A file's size in the page's words: "1 byte", "900 bytes", "2.5 KB" (with the language's mark
// before the decimals).
std::string printedSize(std::uint64_t size, const PrintLabels& labels)
{
    // Below 1024 the exact count is printed. Only 1 takes the singular label; 0 takes the plural.
    if (size < 1024) {
        return std::to_string(size) + ' ' + (size == 1 ? labels.byte : labels.bytes);
    }
    std::string text = byteSizeText(size);
    // Only the first dot that byteSizeText gives is replaced with the language's decimal mark.
    if (const std::size_t point = text.find('.'); point != std::string::npos) {
        text.replace(point, 1, labels.decimalMark);
    }
    return text;
}

// A picture made for the page, under the line that names it. Its size is given, so that the
// page's layout does not wait for the file.
void appendPicture(std::string& out, const PrintedAttachment& printed)
{
    // The file name goes through appendValue, so a quote or ampersand in it stays inside the src
    // attribute.
    out += "<p class=\"picture\"><img src=\"";
    appendValue(out, printed.pictureFile);
    out += "\" width=\"" + std::to_string(printed.pictureWidth) + "\" height=\"" +
        std::to_string(printed.pictureHeight) + "\" alt=\"\"></p>\r\n";
}

// One line per attachment: its kind, its name and size (a place's coordinates), a sound's
// length, and whether the backup lacks its file; a picture follows its line.
void appendAttachments(std::string& out, const PrintLabels& labels, const AttachmentList& attachments,
                       const AttachmentPrinter* printer)
{
    for (const MessageAttachment& attachment : attachmentsOf(attachments)) {
        PrintedAttachment printed;
        // The printer runs only when it is non-null and *printer tests true, the file is in the
        // backup, and the kind is picture or sound. Every other attachment keeps a default-built
        // PrintedAttachment.
        if (printer != nullptr && *printer && attachment.inBackup() &&
            (attachment.kind == AttachmentKind::Picture || attachment.kind == AttachmentKind::Sound)) {
            printed = (*printer)(attachment);
        }
        out += "<p class=\"attachment\"><span>";
        appendValue(out, kindLabel(labels, attachment.kind));
        out += "</span> ";
        appendValue(out, attachment.name);
        // A place shows coordinates in place of a size. The space between them is written only
        // when both the name and the coordinates are non-empty.
        if (attachment.kind == AttachmentKind::Location) {
            const std::string coordinates = coordinatesText(attachment);
            out += attachment.name.empty() || coordinates.empty() ? "" : " ";
            out += coordinates;
        } else if (hasAttachmentFile(attachment) && attachment.contactCard.empty()) {
            // A negative soundSeconds prints no length.
            if (printed.soundSeconds >= 0) {
                out += ", " + durationText(printed.soundSeconds, labels.callWords.units);
            }
            // A size of 0 prints no size in parentheses.
            if (attachment.size != 0) {
                out += " (" + printedSize(attachment.size, labels) + ")";
            }
            if (!attachment.inBackup()) {
                out += " \xE2\x80\x94 ";
                appendValue(out, labels.notInBackup);
            }
        }
        out += "</p>\r\n";
        // The picture follows the closed line as its own paragraph, only when the printer gave a
        // file.
        if (!printed.pictureFile.empty()) {
            appendPicture(out, printed);
        }
    }
}

void appendMessage(std::string& out, const PrintLabels& labels, const MessageRecord& message,
                   const AttachmentPrinter* printer)
{
    // The message direction chooses both the div class and the label: "to" for sent messages,
    // "from" for received ones.
    const bool sent = message.isFromMe != 0;
    out += sent ? "<div class=\"record sent\">\r\n<p><span>" : "<div class=\"record received\">\r\n<p><span>";
    appendValue(out, sent ? labels.to : labels.from);
    out += "</span> ";
    // The name is followed directly by the handle in parentheses; without a usable name, the
    // handle stands alone.
    if (isNamed(message)) {
        appendValue(out, message.contactName);
        out += '(';
        appendValue(out, message.handle);
        out += ')';
    } else {
        appendValue(out, message.handle);
    }
    out += "</p>\r\n";
    // Date and content lines always print, even when empty.
    appendLine(out, labels.date, message.dateText);
    appendLine(out, labels.content, message.text);
    appendAttachments(out, labels, message.attachments, printer);
    out += "</div>\r\n";
}

void appendContact(std::string& out, const PrintLabels& labels, const ContactRecord& contact)
{
    out += "<div class=\"record\">\r\n";
    // All five contact lines print even when empty, so every contact block has the same rows.
    appendLine(out, labels.name, contact.name);
    appendLine(out, labels.phoneNumber, contact.phone);
    appendLine(out, labels.company, contact.organization);
    appendLine(out, labels.email, contact.email);
    appendLine(out, labels.url, contact.homePage);
    out += "</div>\r\n";
}

void appendCall(std::string& out, const PrintLabels& labels, const CallRecord& call)
{
    // Direction and length read as the call list shows them.
    out += "<div class=\"record\">\r\n";
    // Name, number and date print as stored; the type and duration rows hold the texts CallStatus
    // derives from the call and labels.callWords.
    appendLine(out, labels.name, call.contactName);
    appendLine(out, labels.phoneNumber, call.address);
    appendLine(out, labels.date, call.dateText);
    appendLine(out, labels.type, callDirectionText(call, labels.callWords));
    appendLine(out, labels.duration, callOutcomeText(call, labels.callWords));
    out += "</div>\r\n";
}

void appendNote(std::string& out, const PrintLabels& labels, const NoteRecord& note)
{
    out += "<div class=\"record\">\r\n";
    // Title, date and body always print, each as one line with its breaks kept as <br>.
    appendLine(out, labels.title, note.title);
    appendLine(out, labels.date, note.dateText);
    appendLine(out, labels.noteBody, note.body);
    out += "</div>\r\n";
}

// The chat's partner or group name; for a chat without one, its member names or the sender's.
std::string chatName(const WhatsAppMessage& conversation)
{
    // A partner name wins; without one the member names are used, and without those the sender's
    // name.
    if (!conversation.partnerName().empty()) {
        return conversation.partnerName();
    }
    return conversation.memberNames().empty() ? conversation.senderName : conversation.memberNames();
}

void appendWhatsAppHead(std::string& out, const PrintLabels& labels, const WhatsAppMessage& conversation)
{
    // The div opened here stays open while buildWhatsApp appends the chat's messages, and
    // buildWhatsApp closes it.
    appendHeading(out, "h3", "conversation", chatName(conversation));
    out += "<div class=\"record\">\r\n";
    // The chats line prints partnerName even when it is empty, though the heading above falls back
    // to other names.
    appendLine(out, labels.chats, conversation.partnerName());
    appendLine(out, labels.name,
               conversation.memberNames().empty() ? conversation.senderName : conversation.memberNames());
    // Member ids are printed, or the push name when there are none.
    appendLine(out, labels.phoneNumber,
               conversation.memberJids().empty() ? conversation.pushName : conversation.memberJids());
    out += "<p><span>";
    appendValue(out, labels.content);
    // The content label stands alone; the messages follow as paragraphs under it.
    out += "</span></p>\r\n";
}

void appendWhatsAppMessage(std::string& out, const PrintLabels& labels, const WhatsAppMessage& message,
                           const AttachmentPrinter* printer)
{
    out += "<p>";
    // Own messages are attributed to "Me", others to their senderName. Each message is one
    // paragraph of "sender (date): text", followed by its attachment lines.
    appendValue(out, message.isFromMe != 0 ? std::string_view("Me") : std::string_view(message.senderName));
    out += " (";
    appendValue(out, message.dateText);
    out += "): ";
    appendValue(out, message.text);
    out += "</p>";
    appendAttachments(out, labels, message.attachments, printer);
}

std::string_view statusWord(const PrintLabels& labels, std::int32_t isDeleted)
{
    // Any non-zero isDeleted reads as deleted.
    return isDeleted != 0 ? labels.deleted : labels.kept;
}

std::string printDuration(const PrintLabels& labels, std::int32_t seconds)
{
    // A negative length gives an empty string; callers still print the duration line, left empty.
    return seconds < 0 ? std::string() : durationText(seconds, labels.callWords.units);
}

void appendVoicemail(std::string& out, const PrintLabels& labels, const VoicemailRecord& voicemail)
{
    // This is the sender number, or the callback number when no sender is set. The From line shows
    // the contact name when there is one, otherwise this number.
    const std::string& number = voicemail.sender.empty() ? voicemail.callbackNumber : voicemail.sender;
    out += "<div class=\"record\">\r\n";
    appendLine(out, labels.from, voicemail.contactName.empty() ? number : voicemail.contactName);
    appendLine(out, labels.phoneNumber, number);
    appendLine(out, labels.date, voicemail.dateText);
    appendLine(out, labels.duration, printDuration(labels, voicemail.duration));
    appendLine(out, labels.status, statusWord(labels, voicemail.isDeleted));
    out += "</div>\r\n";
}

void appendVoiceMemo(std::string& out, const PrintLabels& labels, const VoiceMemoRecord& memo)
{
    out += "<div class=\"record\">\r\n";
    appendLine(out, labels.title, memo.title);
    appendLine(out, labels.date, memo.dateText);
    appendLine(out, labels.duration, printDuration(labels, memo.duration));
    appendLine(out, labels.status, statusWord(labels, memo.isDeleted));
    out += "</div>\r\n";
}

// The attendees one per line: the name and the address in angle brackets, or either alone.
std::string attendeeLines(const std::vector<CalendarAttendee>& attendees)
{
    std::string lines;
    for (const CalendarAttendee& attendee : attendees) {
        // Name and address together give "name <address>"; either one alone stands bare.
        std::string person = attendee.name;
        if (!attendee.address.empty()) {
            person += person.empty() ? attendee.address : " <" + attendee.address + ">";
        }
        // Attendees are joined by "\n", which appendValue later turns into <br>, so each stands on
        // its own line.
        lines += (lines.empty() ? "" : "\n") + person;
    }
    return lines;
}

void appendCalendarEvent(std::string& out, const PrintLabels& labels, const CalendarEventRecord& event)
{
    std::string place = event.location;
    // An address equal to the location is not repeated. Otherwise it goes on a new line after the
    // location, or stands alone when there is no location name.
    if (!event.locationAddress.empty() && event.locationAddress != event.location) {
        place += place.empty() ? event.locationAddress : "\n" + event.locationAddress;
    }
    out += "<div class=\"record\">\r\n";
    appendLine(out, labels.title, event.title);
    appendLine(out, labels.start, event.startText);
    appendLine(out, labels.end, event.endText);
    appendLine(out, labels.calendarName, event.calendarName);
    // Title, start, end and calendar always print; the remaining lines print only when set.
    appendLineIfAny(out, labels.location, place);
    appendLineIfAny(out, labels.noteBody, event.notes);
    appendLineIfAny(out, labels.url, event.url);
    appendLineIfAny(out, labels.organizer, event.organizer);
    appendLineIfAny(out, labels.attendees, attendeeLines(event.attendees));
    out += "</div>\r\n";
}

void appendReminder(std::string& out, const PrintLabels& labels, const ReminderRecord& reminder)
{
    std::string completed;
    // A completed reminder without a completion text shows the yes label. An open one leaves
    // completed empty, so its line is left out.
    if (reminder.completed) {
        completed = reminder.completedText.empty() ? labels.yes : reminder.completedText;
    }
    out += "<div class=\"record\">\r\n";
    appendLine(out, labels.title, reminder.title);
    appendLine(out, labels.list, reminder.listName);
    appendLineIfAny(out, labels.due, reminder.dueText);
    appendLineIfAny(out, labels.completed, completed);
    appendLineIfAny(out, labels.noteBody, reminder.notes);
    out += "</div>\r\n";
}

// Addresses are printed as text: the page links nothing from the backup.
void appendBookmark(std::string& out, const PrintLabels& labels, const SafariBookmarkRecord& bookmark)
{
    out += "<div class=\"record\">\r\n";
    appendLine(out, labels.title, bookmark.title);
    appendLine(out, labels.url, bookmark.url);
    // Reading-list items show the reading-list label in place of a folder path.
    appendLine(out, labels.folder, bookmark.readingList ? labels.readingList : bookmark.folderPath);
    out += "</div>\r\n";
}

void appendHistoryVisit(std::string& out, const PrintLabels& labels, const SafariHistoryRecord& visit)
{
    out += "<div class=\"record\">\r\n";
    appendLine(out, labels.title, visit.title);
    appendLine(out, labels.url, visit.url);
    appendLine(out, labels.lastVisit, visit.lastVisitText);
    appendLine(out, labels.visits, std::to_string(visit.visitCount));
    out += "</div>\r\n";
}

// The blocks of a list with one block per record.
template <typename Record, typename Append>
std::int32_t buildList(const PrintChoice& choice, const std::vector<Record>& records,
                       const std::atomic<bool>& cancel, Blocks& out, Append append)
{
    // Cancel is checked before each record. On cancel, the blocks written so far sit in build's
    // local string, and build discards them.
    for (std::size_t index = 0; index < records.size(); ++index) {
        if (isSet(cancel)) {
            return PrintPage::cancelled;
        }
        // The row index is both the record's position in records and its slot in choice.ticked.
        if (isChosen(choice, index, records[index])) {
            append(out.next(), out.labels(), records[index]);
        }
    }
    return 0;
}

std::int32_t buildMessages(const PrintChoice& choice, const ScanResults& results,
                           const std::atomic<bool>& cancel, Blocks& out)
{
    for (std::size_t index = 0; index < results.messages.size(); ++index) {
        // Each chosen row stands for the whole conversation its handleId maps to; the row's own
        // message only selects it.
        if (!isChosen(choice, index, results.messages[index])) {
            continue;
        }
        const auto found = results.conversations.find(results.messages[index].handleId);
        // A row whose handle has no conversation, or an empty one, prints nothing, not even a
        // heading.
        if (found == results.conversations.end() || found->second.empty()) {
            continue;
        }
        // The conversation heading is taken from its first message.
        appendHeading(out.next(), "h3", "conversation", conversationName(found->second.front()));
        for (const MessageRecord& message : found->second) {
            // Cancel is checked before each message, so a long conversation can stop partway;
            // build then drops all of it.
            if (isSet(cancel)) {
                return PrintPage::cancelled;
            }
            appendMessage(out.next(), out.labels(), message, out.printer());
        }
    }
    return 0;
}

// One list of bookmarks, then history, as the Safari category lists them.
std::int32_t buildSafari(const PrintChoice& choice, const ScanResults& results,
                         const std::atomic<bool>& cancel, Blocks& out)
{
    // Bookmarks and history share one row numbering. With 3 bookmarks, row 4 is safariHistory[1]
    // and is looked up at choice.ticked[4].
    const std::size_t bookmarks = results.safariBookmarks.size();
    for (std::size_t index = 0; index < bookmarks + results.safariHistory.size(); ++index) {
        if (isSet(cancel)) {
            return PrintPage::cancelled;
        }
        if (index < bookmarks) {
            if (isChosen(choice, index, results.safariBookmarks[index])) {
                appendBookmark(out.next(), out.labels(), results.safariBookmarks[index]);
            }
        } else if (isChosen(choice, index, results.safariHistory[index - bookmarks])) {
            appendHistoryVisit(out.next(), out.labels(), results.safariHistory[index - bookmarks]);
        }
    }
    return 0;
}

std::int32_t buildWhatsApp(const PrintChoice& choice, const ScanResults& results,
                           const std::atomic<bool>& cancel, Blocks& blocks)
{
    // There is one row per chat in whatsAppConversations; its chatSession keys that chat's
    // messages in whatsAppChats.
    for (std::size_t index = 0; index < results.whatsAppConversations.size(); ++index) {
        const WhatsAppMessage& conversation = results.whatsAppConversations[index];
        if (!isChosen(choice, index, conversation)) {
            continue;
        }
        const auto found = results.whatsAppChats.find(conversation.chatSession);
        // A chat with no entry in whatsAppChats prints nothing, not even its head.
        if (found == results.whatsAppChats.end()) {
            continue;
        }
        // next() is called once per chat, so the head, the messages and the closing tag all go
        // into the same string after the category heading.
        std::string& out = blocks.next();
        appendWhatsAppHead(out, blocks.labels(), conversation);
        for (const WhatsAppMessage& message : found->second) {
            if (isSet(cancel)) {
                return PrintPage::cancelled;
            }
            appendWhatsAppMessage(out, blocks.labels(), message, blocks.printer());
        }
        // This closes the record div that appendWhatsAppHead opened.
        out += "</div>\r\n";
    }
    return 0;
}

} // namespace

PrintChoice printChoiceOf(const CStatisticsObj& statistics, ItemKind kind, bool deletedOnly)
{
    // ticked starts empty and grows to the highest index seen for this kind.
    PrintChoice choice {kind, deletedOnly, {}};
    for (const ItemEntry& entry : statistics.entries()) {
        // Group entries and entries of other kinds are skipped.
        if (entry.isGroup || entry.kind != kind) {
            continue;
        }
        if (entry.index >= choice.ticked.size()) {
            // resize fills the new slots with false, so indexes that no entry names count as
            // unticked.
            choice.ticked.resize(entry.index + 1, false);
        }
        // A later entry with the same index overwrites an earlier one.
        choice.ticked[entry.index] = entry.ticked;
    }
    return choice;
}

std::vector<const MessageAttachment*> printedAttachments(const PrintChoice& choice,
                                                         const ScanResults& results)
{
    std::vector<const MessageAttachment*> attachments;
    const auto add = [&attachments](const AttachmentList& list) {
        for (const MessageAttachment& attachment : attachmentsOf(list)) {
            attachments.push_back(&attachment);
        }
    };
    // The same loops and tests as buildMessages and buildWhatsApp, so the list follows the
    // conversations that build prints, in order. Other kinds give an empty list.
    if (choice.kind == ItemKind::Messages) {
        for (std::size_t index = 0; index < results.messages.size(); ++index) {
            const auto found = results.conversations.find(results.messages[index].handleId);
            if (isChosen(choice, index, results.messages[index]) && found != results.conversations.end()) {
                for (const MessageRecord& message : found->second) {
                    add(message.attachments);
                }
            }
        }
    } else if (choice.kind == ItemKind::WhatsApp) {
        for (std::size_t index = 0; index < results.whatsAppConversations.size(); ++index) {
            const WhatsAppMessage& conversation = results.whatsAppConversations[index];
            const auto found = results.whatsAppChats.find(conversation.chatSession);
            if (isChosen(choice, index, conversation) && found != results.whatsAppChats.end()) {
                for (const WhatsAppMessage& message : found->second) {
                    add(message.attachments);
                }
            }
        }
    }
    return attachments;
}

std::string printValue(std::string_view text)
{
    // Reserving the text's size covers a text with nothing to change in one allocation.
    std::string value;
    value.reserve(text.size());
    appendValue(value, text);
    return value;
}

void PrintPage::loadTemplate(const std::string& path)
{
    // Once a template has been read, later calls keep it, even when given another path.
    if (m_templateRead) {
        return;
    }
    std::string whole;
    // maximumTemplateSize (16u << 20 = 16,777,216 bytes) is passed as the read's limit. When the
    // read returns non-zero, nothing changes and m_templateRead stays false, so a later call tries
    // again.
    if (platform::readFileBytes(path, maximumTemplateSize, whole) != 0) {
        return;
    }
    m_templateRead = true;
    const std::size_t mark = whole.find(contentMark);
    // Without the mark, the whole file becomes the head; the content follows it, and the tail is
    // left as it was.
    if (mark == std::string::npos) {
        m_head = std::move(whole);
        return;
    }
    // Only the first mark splits the file; any later mark stays in the tail as plain text.
    m_head = whole.substr(0, mark);
    m_tail = whole.substr(mark + contentMark.size());
}

std::int32_t PrintPage::build(const PrintChoice& choice, const ScanResults& results,
                              const std::atomic<bool>& cancel)
{
    // Blocks are built into this local string, so a cancelled build leaves m_content untouched.
    std::string text;
    std::int32_t result = 0;
    switch (choice.kind) {
    case ItemKind::Messages: {
        // Only Messages and WhatsApp get the attachment printer; the other lists print no pictures
        // or sound lengths.
        Blocks blocks(text, m_labels, m_labels.messages, &m_printer);
        result = buildMessages(choice, results, cancel, blocks);
        break;
    }
    case ItemKind::Contacts: {
        Blocks blocks(text, m_labels, m_labels.contacts);
        result = buildList(choice, results.contacts, cancel, blocks, appendContact);
        break;
    }
    case ItemKind::CallHistory: {
        // 256 bytes per call is reserved up front, so a long call list grows the string less
        // often.
        text.reserve(results.calls.size() * 256);
        Blocks blocks(text, m_labels, m_labels.callHistory);
        result = buildList(choice, results.calls, cancel, blocks, appendCall);
        break;
    }
    case ItemKind::Notes: {
        Blocks blocks(text, m_labels, m_labels.notes);
        result = buildList(choice, results.notes, cancel, blocks, appendNote);
        break;
    }
    case ItemKind::WhatsApp: {
        Blocks blocks(text, m_labels, m_labels.whatsApp, &m_printer);
        result = buildWhatsApp(choice, results, cancel, blocks);
        break;
    }
    case ItemKind::Voicemail: {
        Blocks blocks(text, m_labels, m_labels.voicemail);
        result = buildList(choice, results.voicemails, cancel, blocks, appendVoicemail);
        break;
    }
    case ItemKind::VoiceMemos: {
        Blocks blocks(text, m_labels, m_labels.voiceMemos);
        result = buildList(choice, results.voiceMemos, cancel, blocks, appendVoiceMemo);
        break;
    }
    case ItemKind::Calendar: {
        Blocks blocks(text, m_labels, m_labels.calendar);
        result = buildList(choice, results.calendarEvents, cancel, blocks, appendCalendarEvent);
        break;
    }
    case ItemKind::Reminders: {
        Blocks blocks(text, m_labels, m_labels.reminders);
        result = buildList(choice, results.reminders, cancel, blocks, appendReminder);
        break;
    }
    case ItemKind::SafariBookmark: {
        Blocks blocks(text, m_labels, m_labels.safari);
        result = buildSafari(choice, results, cancel, blocks);
        break;
    }
    // Kinds without a case add nothing and return 0.
    default:
        break;
    }
    // Each successful build appends to m_content, so several categories can share one page, in the
    // order build is called.
    if (result == 0) {
        m_content += text;
    }
    return result;
}

std::int32_t PrintPage::write(const std::string& path) const
{
    platform::OutputFile file;
    // If create fails, that error is returned at once and nothing is written.
    if (const std::int32_t error = file.create(path); error != 0) {
        return error;
    }
    std::int32_t error = file.write(m_head.data(), m_head.size());
    // Each later part is written only if every earlier write succeeded.
    if (error == 0) {
        error = file.write(m_content.data(), m_content.size());
    }
    if (error == 0) {
        error = file.write(m_tail.data(), m_tail.size());
    }
    // The file is closed even after a failed write. The first write error is returned in
    // preference to the close error.
    const std::int32_t closed = file.close();
    return error != 0 ? error : closed;
}

} // namespace lumidex
