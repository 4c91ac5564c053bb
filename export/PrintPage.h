// The page of the print window: the ticked records of one category under the category's heading,
// as blocks of "<p><span>Label:</span> value</p>" lines between the head and the tail of the print
// template; messages are grouped by conversation, each under a heading that names it. The words
// are the window's language's. It is built on the print window's worker thread; the window only
// shows the file it writes.
#pragma once

#include "export/CallStatus.h"
#include "records/MessageAttachments.h"
#include "store/ItemKind.h"
#include "store/ScanResults.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lumidex {

class CStatisticsObj;

// What is printed of a category: its ticks by list index, and whether the deleted-only filter
// is on for it.
struct PrintChoice
{
    ItemKind kind = ItemKind::CameraRoll;
    bool deletedOnly = false;
    std::vector<bool> ticked; // by list index; an index beyond it counts as not ticked
};

// The ticks of `kind` as the item map holds them, taken at once so that the builder never reads
// the map while the page is busy with it.
PrintChoice printChoiceOf(const CStatisticsObj& statistics, ItemKind kind, bool deletedOnly);

// The words of the page: the categories' headings and the lines' labels. English by default.
struct PrintLabels
{
    std::string messages = "Messages";
    std::string contacts = "Contacts";
    std::string callHistory = "Call History";
    std::string notes = "Notes";
    std::string whatsApp = "WhatsApp";

    std::string title = "Title:";
    std::string date = "Date:";
    std::string noteBody = "Notes:";
    std::string name = "Name:";
    std::string phoneNumber = "Phone Number:";
    std::string company = "Company:";
    std::string email = "Email:";
    std::string url = "URL:";
    std::string type = "Type:";
    std::string duration = "Duration:";
    std::string from = "From:";
    std::string to = "To:";
    std::string content = "Content:";
    std::string chats = "Chats:";
    // The attachments' lines: a kind word, then the name and size.
    std::string picture = "Picture:";
    std::string video = "Video:";
    std::string sound = "Sound:";
    std::string file = "File:";
    std::string location = "Location:";
    std::string contact = "Contact:";
    std::string notInBackup = "not in the backup";
    // A file's size: the words after a count of bytes, and the mark before the decimals.
    std::string byte = "byte";
    std::string bytes = "bytes";
    std::string decimalMark = ".";
    // The categories after the first five: headings, then their lines' labels and words.
    std::string voicemail = "Voicemail";
    std::string voiceMemos = "Voice Memos";
    std::string calendar = "Calendar";
    std::string reminders = "Reminders";
    std::string safari = "Safari Bookmark";
    std::string status = "Status:";
    std::string start = "Start:";
    std::string end = "End:";
    std::string calendarName = "Calendar:";
    std::string organizer = "Organizer:";
    std::string attendees = "Attendees:";
    std::string list = "List:";
    std::string due = "Due:";
    std::string completed = "Completed:";
    std::string folder = "Folder:";
    std::string lastVisit = "Last visit:";
    std::string visits = "Visits:";
    std::string kept = "kept";
    std::string deleted = "deleted";
    std::string yes = "yes";
    std::string readingList = "Reading List";
    CallWords callWords;
};

// What the page shows of an attachment's file beside its line: a picture made for the page (its
// file relative to the page, and its size in pixels) and a sound's length.
struct PrintedAttachment
{
    std::string pictureFile; // empty: no picture
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::int32_t soundSeconds = -1; // below 0: not known
};

// Called on the builder's thread for each picture and sound of a printed message whose file is
// in the backup; the same attachment may come again for a message shown in several chats.
using AttachmentPrinter = std::function<PrintedAttachment(const MessageAttachment&)>;

// The attachments of the chats that `choice` prints, in page order (an attachment of a message
// shown in several chats comes once for each); empty for any other category.
std::vector<const MessageAttachment*> printedAttachments(const PrintChoice& choice,
                                                         const ScanResults& results);

// A record value as it goes into a print line: &, <, > and " escaped so that no value can add
// markup, and each line break (CR LF, LF or CR) as "<br>", so that a value of several lines shows
// them in every HTML view.
std::string printValue(std::string_view text);

class PrintPage
{
public:
    static constexpr std::int32_t cancelled = 2;

    // Reads the template and splits it at its first "{|content|}"; nothing in it is replaced. A
    // template that cannot be read leaves head and tail empty, so the page is the content alone;
    // one without the mark is all head. Read once: a second call keeps the first template.
    void loadTemplate(const std::string& path);

    // The words of the blocks that build() appends from now on; labels and headings are escaped
    // like values.
    void setLabels(PrintLabels labels) { m_labels = std::move(labels); }
    // Pictures and sound lengths of the chats' attachments from now on; without it, their lines.
    void setAttachmentPrinter(AttachmentPrinter printer) { m_printer = std::move(printer); }

    // Appends the category's heading and the blocks of the chosen records (nothing at all when
    // no record is chosen), walking the category's list in its order and
    // skipping what is not ticked and, with the filter on, rows that are not deleted (a ticked
    // conversation prints all its messages). Categories without records of their own (media)
    // add nothing. `cancel` is looked at before each record, and for the chats before each
    // message: once set, nothing is appended and 2 is returned; otherwise 0.
    std::int32_t build(const PrintChoice& choice, const ScanResults& results,
                       const std::atomic<bool>& cancel);

    const std::string& head() const { return m_head; }
    const std::string& content() const { return m_content; }
    const std::string& tail() const { return m_tail; }
    std::string page() const { return m_head + m_content + m_tail; }

    // Writes head, content and tail to `path`, created or truncated. Returns 0 or the system's
    // error code.
    std::int32_t write(const std::string& path) const;

private:
    PrintLabels m_labels;
    AttachmentPrinter m_printer;
    bool m_templateRead = false;
    std::string m_head;
    std::string m_content;
    std::string m_tail;
};

} // namespace lumidex
