// The walk visits the item map in its order: categories as the scan filled them, items in list
// order. The worker never looks at the cancel flag itself; every writer hears it as the answer
// 2 to its next report, which is what makes a cancel drain the run instead of breaking it off.
#include "export/RecoverRun.h"

#include "export/BookmarkFile.h"
#include "export/BufferedWriter.h"
#include "export/ChatWriters.h"
#include "export/ContactsFile.h"
#include "export/CsvTables.h"
#include "export/IcsCalendar.h"
#include "export/PageText.h"
#include "export/RecordFileNames.h"
#include "export/RecoverNames.h"
#include "media/HeifPicture.h"
#include "platform/ErrorText.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/ResultCodes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <unordered_set>
#include <utility>

namespace lumidex {

namespace {

std::string under(const std::string& folder, std::string_view name)
{
    return platform::joinPath(folder, name);
}

// "IMG_0001.HEIC" gives "IMG_0001.JPG", "photo.heic" "photo.jpg": the extension of the last
// component replaced, in the letter case the original's has.
std::string jpegNameBeside(const std::string& path)
{
    // Only '/' is looked for, so a dot in a folder name is not taken for the extension. For
    // example, "a.b/IMG" finds its dot before the name's start and becomes "a.b/IMG.JPG".
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart) {
        dot = path.size();
    }
    // Only the first letter of the extension decides the case: ".Heic" gives ".JPG" and ".hEIC"
    // gives ".jpg". A name without an extension, or one ending in a dot, gets ".JPG".
    const bool lower = dot + 1 < path.size() && std::islower(static_cast<unsigned char>(path[dot + 1]));
    return path.substr(0, dot) + (lower ? ".jpg" : ".JPG");
}

// Empty lists at namespace scope, so that the references messagesOf and whatsAppMessagesOf return
// stay valid after the call.
const std::vector<MessageRecord> noMessages;
const std::vector<WhatsAppMessage> noWhatsAppMessages;

// The messages of the conversation an item stands for; none for an item that is no conversation.
const std::vector<MessageRecord>& messagesOf(const ScanResults& results, std::size_t index)
{
    // The item index points into results.messages, where each entry stands for a conversation; its
    // handleId is the key of the conversations map.
    if (index >= results.messages.size()) {
        return noMessages;
    }
    const auto found = results.conversations.find(results.messages[index].handleId);
    return found != results.conversations.end() ? found->second : noMessages;
}

const std::vector<WhatsAppMessage>& whatsAppMessagesOf(const ScanResults& results, std::size_t index)
{
    // The item index points into whatsAppConversations, and the entry's chatSession is the key of
    // the whatsAppChats map.
    if (index >= results.whatsAppConversations.size()) {
        return noWhatsAppMessages;
    }
    const auto found = results.whatsAppChats.find(results.whatsAppConversations[index].chatSession);
    return found != results.whatsAppChats.end() ? found->second : noWhatsAppMessages;
}

// Calls `visit` for every attachment of a conversation that gets a file in its folder, each
// once: the messages of one conversation may share an attachment list.
template <typename Message, typename Visit>
void forEachAttachmentFile(const std::vector<Message>& messages, Visit visit)
{
    // Holds the addresses of attachment lists already walked, so that a list shared by several
    // messages is visited once as a whole.
    std::unordered_set<const void*> seen;
    for (const Message& message : messages) {
        // Messages without an attachment list are skipped. insert returns false as its second
        // value when the list was already seen.
        if (!message.attachments || !seen.insert(message.attachments.get()).second) {
            continue;
        }
        for (const MessageAttachment& attachment : *message.attachments) {
            // Only attachments for which hasAttachmentFile holds are visited, so the count and the
            // copies cover the same files.
            if (hasAttachmentFile(attachment)) {
                visit(attachment);
            }
        }
    }
}

template <typename Message>
std::int32_t attachmentFileCount(const std::vector<Message>& messages)
{
    std::int32_t count = 0;
    // This is the same walk copyChatAttachments makes, so the count equals the number of
    // attachment files a ticked conversation writes.
    forEachAttachmentFile(messages, [&count](const MessageAttachment&) { ++count; });
    return count;
}

// The attachment files a run writes with its ticked conversations: they are counted and
// listed like items.
std::int32_t chatAttachmentFiles(const std::vector<ItemEntry>& entries, const ScanResults& results)
{
    std::int32_t count = 0;
    for (const ItemEntry& entry : entries) {
        // Groups, unticked entries and filtered entries are skipped, matching the entries that
        // work() writes.
        if (entry.isGroup || !entry.ticked || entry.filtered) {
            continue;
        }
        if (entry.kind == ItemKind::Messages) {
            count += attachmentFileCount(messagesOf(results, entry.index));
        } else if (entry.kind == ItemKind::WhatsApp) {
            count += attachmentFileCount(whatsAppMessagesOf(results, entry.index));
        }
    }
    return count;
}

// "Anna Example" gives "Anna Example.vcf"; a name that has the extension keeps it.
std::string contactCardName(const MessageAttachment& attachment)
{
    // An attachment with an empty name becomes "Contact.vcf".
    std::string name = attachment.name.empty() ? "Contact" : attachment.name;
    const std::string_view extension = ".vcf";
    // The last four bytes are compared with ".vcf" after lower-casing the name's bytes. "Card.VCF"
    // keeps its name, while "Card" becomes "Card.vcf".
    const bool hasExtension = name.size() >= extension.size() &&
        std::equal(extension.begin(), extension.end(),
                   name.end() - static_cast<std::ptrdiff_t>(extension.size()),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    return hasExtension ? name : name + std::string(extension);
}

bool hasBrowserPictureExtension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    // The text after the last dot is lower-cased, so "IMG.JPEG" counts. A name without a dot never
    // counts.
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char character) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    });
    return extension == "jpg" || extension == "jpeg" || extension == "png" || extension == "gif";
}

// `path` below `folder`, as a page in `folder` links it.
std::string relativeTo(const std::string& folder, const std::string& path)
{
    // The prefix includes the separator, so "/a/bc" is not taken to lie below "/a/b". A path
    // outside the folder comes back whole.
    const std::string prefix = folder + platform::pathSeparator;
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

} // namespace

// The total is the root's ticked count plus one for each attachment file of the ticked
// conversations, since each such file reports a row of its own.
RecoverRun::RecoverRun(const CStatisticsObj& statistics, const ScanResults& results,
                       IPhoneRecoveryParse& source, RecoverSetup setup, RecoverEvents events)
    : m_entries(statistics.entries())
    , m_tickedTotal(static_cast<std::int32_t>(statistics.root().ticked) +
                    chatAttachmentFiles(m_entries, results))
    , m_results(results)
    , m_source(source)
    , m_setup(std::move(setup))
    , m_events(std::move(events))
    , m_report([this](std::int32_t percent, std::int32_t error, const std::string& path) {
        // Writers in other files get m_report as their progress callback, so their rows pass
        // through the same gate and counting as this class's own rows.
        return report(percent, error, path);
    })
{ }

RecoverRun::~RecoverRun()
{
    if (m_worker.joinable()) {
        // The cancel comes before the join, so that every writer is answered Stopped at its next
        // report and the walk drains to its end.
        cancel();
        m_worker.join();
    }
}

std::int32_t RecoverRun::loadTemplates()
{
    // All ten page templates are loaded from the template folder. Each title is the kind's title
    // text followed by the device name, escaped for HTML.
    const std::pair<HtmlTemplate*, TemplateKind> templates[] = {
        {&m_templates.calls, callHistoryTemplate},     {&m_templates.notes, notesTemplate},
        {&m_templates.contacts, contactsTemplate},     {&m_templates.messages, messagesTemplate},
        {&m_templates.whatsApp, whatsAppTemplate},     {&m_templates.voicemail, voicemailTemplate},
        {&m_templates.voiceMemos, voiceMemosTemplate}, {&m_templates.calendar, calendarTemplate},
        {&m_templates.reminders, remindersTemplate},   {&m_templates.safariHistory, safariHistoryTemplate}};
    for (const auto& [pageTemplate, kind] : templates) {
        const std::string title = htmlEscape(std::string(kind.titleText) + m_setup.deviceName);
        if (const std::int32_t error =
                pageTemplate->load(under(m_setup.templateFolder, kind.fileName), title);
            error != 0) {
            // Loading stops at the first error, and the templates after it are left unloaded.
            return error;
        }
    }
    return 0;
}

void RecoverRun::start()
{
    // A call while the worker thread is still joinable starts nothing more.
    if (!m_worker.joinable()) {
        m_worker = std::thread([this] { work(); });
    }
}

void RecoverRun::holdReports()
{
    m_gate.hold();
}

void RecoverRun::releaseReports()
{
    m_gate.release();
}

void RecoverRun::cancel()
{
    m_gate.cancel();
}

void RecoverRun::waitUntilFinished()
{
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

RecoverCounts RecoverRun::counts() const
{
    // The worker updates the counts under the same lock, so the copy is taken whole.
    std::lock_guard lock(m_lock);
    return m_counts;
}

std::vector<RecoverRow> RecoverRun::rows() const
{
    std::lock_guard lock(m_lock);
    // Failures come first, newest first, followed by the successes in the order they were written.
    std::vector<RecoverRow> all(m_failureRows.rbegin(), m_failureRows.rend());
    all.insert(all.end(), m_successRows.begin(), m_successRows.end());
    return all;
}

std::int32_t RecoverRun::report(std::int32_t percent, std::int32_t error, const std::string& path)
{
    // Once the gate no longer lets reports pass, every writer is answered Stopped and nothing more
    // is counted.
    if (!m_gate.pass()) {
        return result::Stopped;
    }
    std::optional<RecoverRow> added;
    RecoverCounts counts;
    {
        std::lock_guard lock(m_lock);
        // Only a 100-percent report closes an item and adds a row, with "Success" or the error's
        // text as its status. Lower percentages only pass progress on.
        if (percent == 100) {
            RecoverRow row {path, error == 0 ? "Success" : platform::errorText(error), error != 0, error};
            ++m_counts.done;
            if (row.failed) {
                ++m_counts.failed;
                m_failureRows.push_back(row);
            } else {
                m_successRows.push_back(row);
            }
            added = std::move(row);
        }
        counts = m_counts;
    }
    // Outside the lock, so that a handler may hold, release or cancel the run.
    if (added && m_events.rowAdded) {
        m_events.rowAdded(*added, added->failed);
    }
    if (m_events.progress) {
        m_events.progress(percent, path, counts);
    }
    return 0;
}

void RecoverRun::addFailureRow(const std::string& path, std::int32_t error)
{
    // Covers files that are not items of their own, such as companions, databases, JPEGs and side
    // files. It does not ask the gate, so such a failure is still recorded after a cancel.
    const RecoverRow row {path, platform::errorText(error), true, error};
    RecoverCounts counts;
    {
        std::lock_guard lock(m_lock);
        ++m_counts.done;
        ++m_counts.failed;
        m_failureRows.push_back(row);
        counts = m_counts;
    }
    if (m_events.rowAdded) {
        m_events.rowAdded(row, true);
    }
    if (m_events.progress) {
        m_events.progress(100, path, counts);
    }
}

void RecoverRun::work()
{
    // A start time of 0 means now. The same moment feeds the run stamp and the calendar files
    // built in finish.
    m_startTime = m_setup.startTime != 0 ? m_setup.startTime : std::time(nullptr);
    m_runStamp = lumidex::runStamp(m_startTime);
    const std::string& root = m_setup.recoverRoot;
    // Call history and notes get stamped file names in shared folders, while contacts get a
    // stamped folder holding their page, table and cards.
    m_calls.wanted = under(under(root, recoverFolder::callHistory), "CallHistory_" + m_runStamp + ".html");
    m_notes.wanted = under(under(root, recoverFolder::notes), "Notes_" + m_runStamp + ".html");
    m_contacts.wanted = under(under(under(root, recoverFolder::contacts), m_runStamp), "Contacts.html");
    // The newer categories write a folder per run, so that pages link their files beside them.
    m_voicemailFolder = under(under(root, recoverFolder::voicemail), m_runStamp);
    m_voicemailPage.wanted = under(m_voicemailFolder, "Voicemail.html");
    m_voicemailCsv.wanted = under(m_voicemailFolder, "Voicemail.csv");
    m_voiceMemoFolder = under(under(root, recoverFolder::voiceMemos), m_runStamp);
    m_voiceMemoPage.wanted = under(m_voiceMemoFolder, "Voice Memos.html");
    m_calendarFolder = under(under(root, recoverFolder::calendar), m_runStamp);
    m_calendarPage.wanted = under(m_calendarFolder, "Calendar.html");
    m_reminderFolder = under(under(root, recoverFolder::reminders), m_runStamp);
    m_reminderPage.wanted = under(m_reminderFolder, "Reminders.html");
    const std::string safariFolder = under(under(root, recoverFolder::safari), m_runStamp);
    m_bookmarkFile.wanted = under(safariFolder, "Bookmarks.html");
    m_historyPage.wanted = under(safariFolder, "History.html");
    m_historyCsv.wanted = under(safariFolder, "History.csv");
    {
        std::lock_guard lock(m_lock);
        // Done and failed start at zero, and the total is the count worked out in the constructor.
        m_counts = {0, 0, m_tickedTotal};
    }
    for (const ItemEntry& entry : m_entries) {
        if (!entry.isGroup && entry.ticked && !entry.filtered) {
            writeEntry(entry);
        }
    }
    // finish runs after a cancel too, so the pages and files of whatever was collected are still
    // written.
    finish();
    // The flag is set before the finished event, so a handler of that event already sees it.
    m_finished = true;
    if (m_events.finished) {
        m_events.finished();
    }
}

std::int32_t RecoverRun::copyToFreeName(const std::string& wanted, const CopyToPath& copy,
                                        const CopyProgressCallback& progress, std::string& path)
{
    // path starts as the wanted name, so a caller has a path for its failure row even when no
    // destination is chosen.
    path = wanted;
    // The source creates its destination exclusively: a name taken between the choice and the
    // copy answers EEXIST, and the copy goes to the next free name instead. Its closing report
    // of that is not passed on, as the item is not finished.
    const CopyProgressCallback passOn = [&progress](std::int32_t percent, std::int32_t error,
                                                    const std::string& destination) {
        if (percent == 100 && error == EEXIST) {
            return 0;
        }
        return progress ? progress(percent, error, destination) : 0;
    };
    for (;;) {
        // makeUniquePath gives the wanted name or a counted one, or empty text when no free name
        // is left, which is answered as EEXIST.
        const std::string destination = m_names.makeUniquePath(wanted);
        if (destination.empty()) {
            return EEXIST;
        }
        path = destination;
        const std::int32_t result = copy(destination, passOn);
        // For example, if "a.jpg" is taken on disk after the choice, the copy answers EEXIST, the
        // name is passed over, and the next pass copies to a counted name.
        if (result == 0 && destination != wanted) {
            // The next file of this name need not try this one again. A wanted name that was
            // free is not remembered, so that a run of distinct names keeps nothing.
            m_names.passOver(wanted);
        }
        if (result != EEXIST) {
            return result;
        }
        // The name that was taken is marked as passed over, so the next turn of the loop asks for
        // another name instead of the same one.
        m_names.passOver(wanted);
    }
}

std::int32_t RecoverRun::copyMedia(const std::string& source, const std::string& folder,
                                   const std::string& name, std::string& written)
{
    // The name becomes one safe component, cut so that a counter still fits.
    const std::string wanted = under(folder, fitFileName(safeName(name)));
    written = wanted;
    // A folder that cannot be made becomes the item's failure row, under the wanted path.
    if (const std::int32_t error = platform::createFolderWithParents(folder); error != 0) {
        report(100, error, wanted);
        return error;
    }
    const auto copy = [&](const std::string& destination, const CopyProgressCallback& progress) {
        return m_source.copyFile(source, destination, progress);
    };
    // The copy reports through m_report, so the source's own closing report becomes the item's
    // row.
    const std::int32_t copied = copyToFreeName(wanted, copy, m_report, written);
    // copyToFreeName returns EEXIST only when no free name is left, and passOn has swallowed the
    // closing EEXIST reports, so the item still needs a row here.
    if (copied == EEXIST) {
        report(100, EEXIST, written); // no free name left
    }
    // A JPEG is added only for a copy that succeeded, when the option is on and the source is
    // HEIF. saveJpegBeside records its own failure.
    if (copied == 0 && m_setup.heifToJpeg && media::isHeifFile(source)) {
        saveJpegBeside(source, written);
    }
    return copied;
}

void RecoverRun::copyCompanion(const std::string& source, const std::string& folder, const std::string& name)
{
    const std::string wanted = under(folder, fitFileName(safeName(name)));
    std::string path = wanted;
    // Its progress is not shown as an item's, but a cancel stops it as it stops every copy.
    const CopyProgressCallback quiet = [this](std::int32_t, std::int32_t, const std::string&) {
        // Returns 0 while the gate passes and Stopped after a cancel, without moving the progress
        // display.
        return m_gate.pass() ? 0 : result::Stopped;
    };
    const auto copy = [&](const std::string& destination, const CopyProgressCallback& progress) {
        return m_source.copyFile(source, destination, progress);
    };
    std::int32_t error = platform::createFolderWithParents(folder);
    if (error == 0) {
        error = copyToFreeName(wanted, copy, quiet, path);
    }
    // A companion stopped by a cancel adds no row; any other failure adds an extra failure row.
    if (error != 0 && error != result::Stopped) {
        addFailureRow(path, error);
    }
}

std::string RecoverRun::saveJpegBeside(const std::string& source, const std::string& written)
{
    std::string jpeg;
    // The JPEG name follows the name actually written, so a counted "IMG_0001(1).HEIC" gives
    // "IMG_0001(1).JPG". createFile may still move it to a free name, which updates path.
    std::string path = jpegNameBeside(written);
    std::int32_t error = media::heifToJpeg(source, jpeg);
    if (error == 0) {
        platform::OutputFile file;
        error = m_names.createFile(path, file, path);
        if (error == 0) {
            error = file.write(jpeg.data(), jpeg.size());
            // The close always runs, but its result is kept only when the write succeeded, so the
            // first error is the one reported.
            if (const std::int32_t closed = file.close(); error == 0) {
                error = closed;
            }
            if (error != 0) {
                platform::deleteFile(path); // a cut-short JPEG is never left as if it were whole
            }
        }
    }
    if (error != 0) {
        addFailureRow(path, error);
        // Returning empty text tells the caller that no JPEG is there to show.
        return {};
    }
    return path;
}

template <typename Message>
AttachmentCopies RecoverRun::copyChatAttachments(const std::vector<Message>& messages,
                                                 const std::string& folder)
{
    AttachmentCopies copies;
    // Attachments go into a subfolder of the chat folder.
    const std::string attachments = under(folder, attachmentFolderName);
    forEachAttachmentFile(messages, [&](const MessageAttachment& attachment) {
        // A contact attachment that carries card text is written from that text; every other
        // attachment is copied from the backup.
        AttachmentCopy copy = attachment.kind == AttachmentKind::Contact && !attachment.contactCard.empty()
            ? writeContactCard(attachment, attachments)
            : copyAttachment(attachment, attachments);
        // Both paths are made relative to the chat folder, so the chat's page, which lies in that
        // folder, links them from where it is.
        for (std::string* path : {&copy.file, &copy.shown}) {
            if (!path->empty()) {
                *path = relativeTo(folder, *path);
            }
        }
        copies.add(attachment, std::move(copy));
    });
    return copies;
}

AttachmentCopy RecoverRun::copyAttachment(const MessageAttachment& attachment, const std::string& folder)
{
    AttachmentCopy copy;
    const std::string wanted = under(folder, fitFileName(safeName(attachment.name)));
    if (!attachment.inBackup()) {
        // Counted as a failure like any file that could not be written; cancelled, not at all.
        copy.state = report(100, result::NotInBackup, wanted) == 0 ? AttachmentCopy::State::NotInBackup
                                                                   : AttachmentCopy::State::NotCopied;
        return copy;
    }
    // After a cancel, nothing is copied and the copy keeps its default state, with no row.
    if (!m_gate.pass()) {
        return copy;
    }
    // The source reports the last chunk of a whole copy as its row and a failure at its end; an
    // empty file it copies without a word.
    bool ended = false;
    const CopyProgressCallback progress = [&](std::int32_t percent, std::int32_t error,
                                              const std::string& path) {
        // passOn in copyToFreeName swallows the closing EEXIST reports before this lambda sees
        // them, so ended marks only a copy that truly closed.
        ended = ended || percent == 100;
        return report(percent, error, path);
    };
    const auto copyStored = [&](const std::string& destination, const CopyProgressCallback& passOn) {
        return m_source.copyFile(attachment.path, destination, passOn);
    };
    // The copy makes its folder, and reports the error of one it cannot make.
    std::string written;
    const std::int32_t error = copyToFreeName(wanted, copyStored, progress, written);
    // An error without a closing report while the run is cancelled means the copy stopped part
    // way, so no row is added.
    if (error != 0 && !ended && m_gate.isCancelled()) {
        return copy; // stopped part way
    }
    // The source said nothing, as for an empty file or a failure before its first report, so this
    // report closes the item with its row.
    if (!ended) {
        report(100, error, written);
    }
    if (error != 0) {
        copy.state = AttachmentCopy::State::Failed;
        return copy;
    }
    copy.state = AttachmentCopy::State::Copied;
    copy.file = written;
    // Browsers do not show HEIF pictures: the page shows a JPEG made from it. A picture named
    // as a JPEG, PNG or GIF is taken at its word, which spares a look into every file.
    if (attachment.kind == AttachmentKind::Picture && !hasBrowserPictureExtension(attachment.name) &&
        media::isHeifFile(attachment.path)) {
        // The page shows this JPEG in place of the stored file. shown stays empty when the JPEG
        // could not be made.
        copy.shown = saveJpegBeside(attachment.path, written);
    }
    return copy;
}

AttachmentCopy RecoverRun::writeContactCard(const MessageAttachment& attachment, const std::string& folder)
{
    AttachmentCopy copy;
    // After a cancel, no card is written and no row is added.
    if (!m_gate.pass()) {
        return copy;
    }
    // For example, an attachment named "Anna" becomes "Anna.vcf" in the attachments folder.
    std::string path = under(folder, fitFileName(safeName(contactCardName(attachment))));
    std::int32_t error = platform::createFolderWithParents(folder);
    if (error == 0) {
        platform::OutputFile file;
        // createFile may choose a free name and updates path to the name it used.
        error = m_names.createFile(path, file, path);
        if (error == 0) {
            error = file.write(attachment.contactCard.data(), attachment.contactCard.size());
            if (const std::int32_t closed = file.close(); error == 0) {
                error = closed;
            }
            if (error != 0) {
                platform::deleteFile(path); // a card cut short is never left as if it were whole
            }
        }
    }
    // The row is reported whether the card was written or not.
    report(100, error, path);
    copy.state = error == 0 ? AttachmentCopy::State::Copied : AttachmentCopy::State::Failed;
    if (error == 0) {
        copy.file = path;
    }
    return copy;
}

void RecoverRun::copyDatabase(const std::string& wanted,
                              const std::function<std::int32_t(const std::string&)>& copy)
{
    std::string path = wanted;
    // The parent folder is made first. The copy ignores progress, and no progress callback is
    // passed.
    std::int32_t error = platform::createFolderWithParents(platform::parentPath(wanted));
    if (error == 0) {
        error = copyToFreeName(
            wanted,
            [&](const std::string& destination, const CopyProgressCallback&) { return copy(destination); },
            nullptr, path);
    }
    // A copy that worked adds no row: the databases are no items of their own.
    if (error != 0) {
        addFailureRow(path, error);
    }
}

void RecoverRun::addTableRow(TablePage& page, const std::string& row)
{
    // The first row opens the file: its folder and file are made once, and every later row reuses
    // page.error.
    if (!page.started) {
        page.started = true;
        page.path = page.wanted;
        page.error = platform::createFolderWithParents(platform::parentPath(page.wanted));
        if (page.error == 0) {
            page.error = m_names.createFile(page.wanted, page.file, page.path);
        }
    }
    if (page.error == 0) {
        // Rows are kept in memory; writeTablePage writes them between the template's head and tail
        // at the end of the run.
        page.content += row;
    }
    // Each row reports the page's path, so a later failure to write the page can find those rows
    // by that path. After a failed creation, every row carries that error.
    report(100, page.error, page.path);
}

void RecoverRun::writeEntry(const ItemEntry& entry)
{
    const std::string& root = m_setup.recoverRoot;
    const std::size_t index = entry.index;
    const ScanResults& r = m_results;
    std::string written;
    const auto media = [&](const auto& items, std::string_view folder) {
        // An index beyond the list writes nothing and reports nothing; the same holds in every
        // branch below.
        if (index < items.size()) {
            copyMedia(items[index].path, under(root, folder), items[index].name, written);
        }
    };
    const auto appFile = [&](const std::vector<AppFileItem>& items, std::string_view folder) {
        if (index < items.size()) {
            // App files go under a folder named for their app, whose name is made safe and cut to
            // 255 bytes.
            copyMedia(items[index].path,
                      under(under(root, folder), fitNameStart(safeName(items[index].appName), 0)),
                      items[index].name, written);
        }
    };
    switch (entry.kind) {
    case ItemKind::CameraRoll:
        media(r.cameraRoll, recoverFolder::cameraRoll);
        if (index < r.cameraRoll.size() && r.cameraRoll[index].isLivePhoto()) {
            // The still was reported; its movie goes beside it whatever became of the still.
            copyCompanion(r.cameraRoll[index].motionPath, under(root, recoverFolder::cameraRoll),
                          r.cameraRoll[index].motionName);
        }
        break;
    case ItemKind::PhotoStream:
        media(r.photoStream, recoverFolder::photoStream);
        break;
    case ItemKind::AppPhotos:
        appFile(r.appPhotos, recoverFolder::appPhotos);
        break;
    case ItemKind::AppVideos:
        appFile(r.appVideos, recoverFolder::appVideos);
        break;
    case ItemKind::MessagesAttachments:
        media(r.messageAttachments, recoverFolder::messageAttachments);
        break;
    case ItemKind::WhatsAppAttachments:
        media(r.whatsAppAttachments, recoverFolder::whatsAppAttachments);
        break;
    case ItemKind::Messages: {
        if (index >= r.messages.size()) {
            break;
        }
        const MessageRecord& conversation = r.messages[index];
        // Set before any file is written, so finish copies the messages database once for the run
        // even if this conversation fails.
        m_conversationStarted = true;
        const std::string folder = under(
            under(root, recoverFolder::messages),
            chatFolderName(
                safeName(messageChatNames(conversation.contactName, conversation.handle).folder, "Unknown"),
                m_runStamp));
        const std::vector<MessageRecord>& messages = messagesOf(r, index);
        // The copies come first: the transcript and the page name them.
        const AttachmentCopies copies = copyChatAttachments(messages, folder);
        writeMessageConversation(conversation, messages, folder, m_templates.messages, m_names, m_report,
                                 copies);
        break;
    }
    case ItemKind::WhatsApp: {
        if (index >= r.whatsAppConversations.size()) {
            break;
        }
        const WhatsAppMessage& conversation = r.whatsAppConversations[index];
        const std::string folder = under(under(root, recoverFolder::whatsAppMessages),
                                         chatFolderName(whatsAppChatFileLabel(conversation), m_runStamp));
        const std::vector<WhatsAppMessage>& messages = whatsAppMessagesOf(r, index);
        const AttachmentCopies copies = copyChatAttachments(messages, folder);
        writeWhatsAppConversation(conversation, messages, folder, m_templates.whatsApp, m_names, m_report,
                                  copies);
        break;
    }
    case ItemKind::Contacts:
        if (index < r.contacts.size()) {
            addTableRow(m_contacts, contactRow(r.contacts[index]));
            // The index is kept so that finish can write the chosen contacts' card file.
            m_contactItems.push_back(index);
        }
        break;
    case ItemKind::CallHistory:
        if (index < r.calls.size()) {
            addTableRow(m_calls, callRow(r.calls[index]));
        }
        break;
    case ItemKind::Notes:
        if (index < r.notes.size()) {
            addTableRow(m_notes, noteRow(r.notes[index]));
        }
        break;
    case ItemKind::Voicemail:
        writeVoicemail(index);
        break;
    case ItemKind::Reminders:
        writeReminder(index);
        break;
    case ItemKind::Calendar:
        writeCalendarEvent(index);
        break;
    case ItemKind::VoiceMemos:
        writeVoiceMemo(index);
        break;
    case ItemKind::SafariBookmark:
        writeSafariItem(index);
        break;
    case ItemKind::AppDocument:
        appFile(r.appDocuments, recoverFolder::appDocuments);
        break;
    }
}

RecordingCopy RecoverRun::copyRecording(const std::string& audioPath, const std::string& folder,
                                        const std::string& name)
{
    RecordingCopy copy;
    if (audioPath.empty()) {
        // Counted as a failure like any file that could not be written; cancelled, not at all.
        report(100, result::NotInBackup, under(folder, name));
        copy.state = RecordingCopy::State::NotInBackup;
        return copy;
    }
    std::string written;
    // copyMedia reports its own row. On failure, the copy keeps its default state and empty name.
    if (copyMedia(audioPath, folder, name, written) == 0) {
        copy.state = RecordingCopy::State::Copied;
        // The name is relative to the folder, so the page beside the recording links it.
        copy.name = relativeTo(folder, written);
    }
    return copy;
}

void RecoverRun::writeVoicemail(std::size_t index)
{
    if (index >= m_results.voicemails.size()) {
        return;
    }
    const VoicemailRecord& voicemail = m_results.voicemails[index];
    const RecordingCopy copy =
        copyRecording(voicemail.audioPath, m_voicemailFolder, voicemailFileName(voicemail));
    // The same copy feeds both the page and the CSV table, so they name the same file.
    m_voicemailPage.add(voicemailRow(voicemail, copy));
    m_voicemailCsv.add(voicemailCsvRow(voicemail, copy));
}

void RecoverRun::writeVoiceMemo(std::size_t index)
{
    if (index >= m_results.voiceMemos.size()) {
        return;
    }
    const VoiceMemoRecord& memo = m_results.voiceMemos[index];
    m_voiceMemoPage.add(
        voiceMemoRow(memo, copyRecording(memo.audioPath, m_voiceMemoFolder, voiceMemoFileName(memo))));
}

void RecoverRun::addGroupItem(std::map<std::string, GroupFile>& files, const std::string& name,
                              const std::string& wanted, std::size_t index)
{
    // operator[] creates a group on its first item, and the group's file name is fixed by that
    // item; later items of the group only add their indexes.
    GroupFile& file = files[name];
    if (file.page.wanted.empty()) {
        file.page.wanted = wanted;
    }
    file.items.push_back(index);
    // An empty row still counts the item against the group's file, whose text is built as ICS in
    // finishNewCategories.
    addTableRow(file.page, {});
}

void RecoverRun::writeCalendarEvent(std::size_t index)
{
    if (index >= m_results.calendarEvents.size()) {
        return;
    }
    const CalendarEventRecord& event = m_results.calendarEvents[index];
    // For example, calendar "Work" writes "Work.ics", and a calendar without a name writes
    // "Calendar.ics".
    addGroupItem(m_calendarFiles, event.calendarName,
                 under(m_calendarFolder, fitFileName(safeName(event.calendarName, "Calendar") + ".ics")),
                 index);
    m_calendarPage.add(calendarEventRow(event));
}

void RecoverRun::writeReminder(std::size_t index)
{
    if (index >= m_results.reminders.size()) {
        return;
    }
    const ReminderRecord& reminder = m_results.reminders[index];
    // A list without a name writes "Reminders.ics".
    addGroupItem(m_reminderFiles, reminder.listName,
                 under(m_reminderFolder, fitFileName(safeName(reminder.listName, "Reminders") + ".ics")),
                 index);
    m_reminderPage.add(reminderRow(reminder));
}

// One category holds both: the bookmarks (with the Reading List) first, then the history.
void RecoverRun::writeSafariItem(std::size_t index)
{
    const std::size_t bookmarks = m_results.safariBookmarks.size();
    // With 10 bookmarks, index 12 is history entry 2. An index beyond both lists writes nothing.
    if (index < bookmarks) {
        m_bookmarkItems.push_back(index);
        // Only the item is counted here; the bookmark file's text is built from m_bookmarkItems at
        // the end of the run.
        addTableRow(m_bookmarkFile, {});
    } else if (index - bookmarks < m_results.safariHistory.size()) {
        const SafariHistoryRecord& visit = m_results.safariHistory[index - bookmarks];
        addTableRow(m_historyPage, safariHistoryRow(visit));
        m_historyCsv.add(safariHistoryCsvRow(visit));
    }
}

void RecoverRun::writeTablePage(TablePage& page, const HtmlTemplate& pageTemplate)
{
    writeTablePage(page, pageTemplate.head(), pageTemplate.tail());
}

void RecoverRun::writeTablePage(TablePage& page, const std::string& head, const std::string& tail)
{
    // A page never started, or one whose creation failed, is skipped; its rows were reported with
    // that error already.
    if (!page.started || page.error != 0) {
        return; // never created: its rows are failures already
    }
    std::int32_t error = 0;
    // Writing stops at the first error, but the close below runs regardless.
    for (const std::string* part : {&head, &std::as_const(page.content), &tail}) {
        if (error == 0) {
            error = page.file.write(part->data(), part->size());
        }
    }
    if (const std::int32_t closed = page.file.close(); error == 0) {
        error = closed;
    }
    if (error == 0) {
        return;
    }
    // The rows of this page reported success when they were collected; the page is what failed.
    // That holds after a cancel too: those rows were counted, and the page is not there.
    std::vector<RecoverRow> turned;
    {
        std::lock_guard lock(m_lock);
        const std::string status = platform::errorText(error);
        // Every success row with this page's path becomes a failure, one for each collected item.
        // failed rises while done stays the same, as those items were counted already.
        for (auto row = m_successRows.begin(); row != m_successRows.end();) {
            if (row->path != page.path) {
                ++row;
                continue;
            }
            m_failureRows.push_back({page.path, status, true});
            ++m_counts.failed;
            turned.push_back(m_failureRows.back());
            row = m_successRows.erase(row);
        }
    }
    // The handlers are called outside the lock, as in report.
    for (const RecoverRow& row : turned) {
        if (m_events.rowAdded) {
            m_events.rowAdded(row, true);
        }
    }
}

void RecoverRun::finish()
{
    const std::string& root = m_setup.recoverRoot;
    // The messages database is copied only when the run wrote a conversation.
    if (m_conversationStarted) {
        copyDatabase(
            under(under(root, recoverFolder::messages), "sms.csv"),
            [this](const std::string& destination) { return m_source.copyMessagesDatabase(destination); });
    }
    writeTablePage(m_calls, m_templates.calls);
    writeTablePage(m_notes, m_templates.notes);
    // Contacts write, in this order, the database table, the HTML page and a card file of the
    // chosen contacts, all in the run's contacts folder.
    if (m_contacts.started) {
        copyDatabase(
            under(platform::parentPath(m_contacts.wanted), "Contacts.csv"),
            [this](const std::string& destination) { return m_source.copyContactsDatabase(destination); });
        writeTablePage(m_contacts, m_templates.contacts);
        std::vector<const ContactRecord*> contacts;
        for (const std::size_t index : m_contactItems) {
            contacts.push_back(&m_results.contacts[index]);
        }
        std::string path;
        if (const std::int32_t error =
                writeContactsFile(contacts, m_source, m_names,
                                  under(platform::parentPath(m_contacts.wanted), "Contacts.vcf"), path);
            error != 0) {
            addFailureRow(path, error);
        }
    }
    finishNewCategories();
}

void RecoverRun::writeSideFile(SideFile& file, const std::string& head, const std::string& tail)
{
    // A side file that no item used writes nothing.
    if (!file.used) {
        return;
    }
    std::string path = file.wanted;
    std::int32_t error = platform::createFolderWithParents(platform::parentPath(file.wanted));
    platform::OutputFile output;
    if (error == 0) {
        error = m_names.createFile(file.wanted, output, path);
        if (error == 0) {
            // Write errors come out of close, which is checked once.
            BufferedWriter writer(output);
            writer.write(head);
            writer.write(file.content);
            writer.write(tail);
            error = writer.close();
            if (error != 0) {
                platform::deleteFile(path); // a table cut short is never left as if it were whole
            }
        }
    }
    if (error != 0) {
        addFailureRow(path, error);
    }
}

void RecoverRun::finishNewCategories()
{
    writeSideFile(m_voicemailPage, m_templates.voicemail.head(), m_templates.voicemail.tail());
    writeSideFile(m_voicemailCsv, std::string(voicemailCsvStart), {});
    writeSideFile(m_voiceMemoPage, m_templates.voiceMemos.head(), m_templates.voiceMemos.tail());
    for (auto& [name, file] : m_calendarFiles) {
        // ICS text is built only for groups whose file opened; writeTablePage skips the others.
        if (file.page.started && file.page.error == 0) {
            std::vector<const CalendarEventRecord*> events;
            for (const std::size_t index : file.items) {
                events.push_back(&m_results.calendarEvents[index]);
            }
            file.page.content = calendarIcsText(events, name, m_startTime);
        }
        // Empty head and tail: the ICS text is the whole file.
        writeTablePage(file.page, {}, {});
    }
    writeSideFile(m_calendarPage, m_templates.calendar.head(), m_templates.calendar.tail());
    for (auto& [name, file] : m_reminderFiles) {
        if (file.page.started && file.page.error == 0) {
            std::vector<const ReminderRecord*> reminders;
            for (const std::size_t index : file.items) {
                reminders.push_back(&m_results.reminders[index]);
            }
            file.page.content = remindersIcsText(reminders, name, m_startTime);
        }
        writeTablePage(file.page, {}, {});
    }
    // Each category's page is written after its grouped files.
    writeSideFile(m_reminderPage, m_templates.reminders.head(), m_templates.reminders.tail());
    if (m_bookmarkFile.started && m_bookmarkFile.error == 0) {
        std::vector<const SafariBookmarkRecord*> bookmarks;
        for (const std::size_t index : m_bookmarkItems) {
            bookmarks.push_back(&m_results.safariBookmarks[index]);
        }
        m_bookmarkFile.content = bookmarkFileText(bookmarks);
    }
    // The bookmark file likewise has no head or tail: bookmarkFileText gives the whole file.
    writeTablePage(m_bookmarkFile, {}, {});
    writeTablePage(m_historyPage, m_templates.safariHistory);
    writeSideFile(m_historyCsv, std::string(safariHistoryCsvStart), {});
}

} // namespace lumidex
