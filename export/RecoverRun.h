// One recover run on its own worker thread: every ticked, shown item of the scan's item map is
// written below the recover root (media copied by the data source, conversations and tables
// made from records), then the run is finished with the database copies and the stamped pages.
// Nothing is ever replaced: every file goes to its name or the next free "(n)" name. It keeps
// the counts and the details rows that the recover window shows; the window and lumidex-cli
// only display what it reports.
#pragma once

#include "export/ChatAttachments.h"
#include "export/HtmlTemplate.h"
#include "export/OutputNames.h"
#include "export/TableRows.h"
#include "platform/Files.h"
#include "store/RecoveryParse.h"
#include "store/ReportGate.h"
#include "store/ScanResults.h"
#include "store/StatisticsObj.h"

#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumidex {

struct RecoverRow
{
    std::string path;
    std::string status; // "Success", or the system's text for the error
    bool failed = false;
    std::int32_t error = 0; // the failure's result code
};

// `total` is the number of ticked items and the attachment files of the ticked conversations.
// `done` counts the details rows: one per finished item or attachment copy, plus one per failed
// file that is no item of its own (a transcript, a CSV file, a database copy, a picture's JPEG),
// so it passes `total` only when something failed.
struct RecoverCounts
{
    std::int32_t done = 0;
    std::int32_t failed = 0;
    std::int32_t total = 0;
};

// What happened, called on the worker thread (outside the run's lock: a handler may hold,
// release or cancel the run).
struct RecoverEvents
{
    // After every report: the item's percent and path, and the counts so far.
    std::function<void(std::int32_t percent, const std::string& path, const RecoverCounts& counts)> progress;
    // A details row; failures go on top of the list, successes at the bottom.
    std::function<void(const RecoverRow& row, bool onTop)> rowAdded;
    std::function<void()> finished;
};

struct RecoverSetup
{
    std::string recoverRoot;
    std::string templateFolder; // holds the page templates
    std::string deviceName;     // put into the page titles
    std::time_t startTime = 0;  // the run stamp's moment; 0: the time the worker starts
    bool heifToJpeg = false;    // also save a JPEG beside every HEIC (HEIF, AVIF) picture recovered
};

class RecoverRun
{
public:
    // The item map is copied at the start; results and source must outlive the run.
    RecoverRun(const CStatisticsObj& statistics, const ScanResults& results, IPhoneRecoveryParse& source,
               RecoverSetup setup, RecoverEvents events);
    // Cancels a running run and waits for its worker.
    ~RecoverRun();
    RecoverRun(const RecoverRun&) = delete;
    RecoverRun& operator=(const RecoverRun&) = delete;

    // Loads the templates. Returns 0, or the error of the first that cannot be read; the
    // run must not start then, and nothing has been written.
    std::int32_t loadTemplates();

    void start();
    // While held, the worker waits inside its next report (the window asks whether to cancel).
    void holdReports();
    void releaseReports();
    // Every later report answers 2: the item in progress stops, the remaining items are still
    // handed to their writers (a copy writes its first block, a conversation its first message,
    // rows are still collected) and the run is finished as usual, but no more items are
    // counted. Failures of the finish (a database copy, a table page whose rows were counted as
    // done) are still added: they are files the user would otherwise take for whole.
    void cancel();
    void waitUntilFinished();
    bool isFinished() const { return m_finished.load(); }

    RecoverCounts counts() const;
    // The details list: failures on top (newest first), then successes in report order.
    std::vector<RecoverRow> rows() const;
    const std::string& runStamp() const { return m_runStamp; }

private:
    struct Templates
    {
        HtmlTemplate calls;
        HtmlTemplate notes;
        HtmlTemplate contacts;
        HtmlTemplate messages;
        HtmlTemplate whatsApp;
        HtmlTemplate voicemail;
        HtmlTemplate voiceMemos;
        HtmlTemplate calendar;
        HtmlTemplate reminders;
        HtmlTemplate safariHistory;
    };

    // A stamped table page (contacts, call history, notes). It is created under its free name
    // with its first row, so that every row reports the path that is really written; the rows
    // are written into it when the run finishes.
    struct TablePage
    {
        std::string wanted;
        bool started = false;
        std::int32_t error = 0; // of making its folder or creating it
        std::string path;
        platform::OutputFile file;
        std::string content;
    };
    // A file written once at the end of the run whose rows are no items of their own (the
    // voicemail and memo pages beside their recordings, the CSV tables, the calendar and
    // reminder pages beside their .ics files): only a failure to write it adds a row.
    struct SideFile
    {
        std::string wanted;
        bool used = false;
        std::string content;
        void add(const std::string& row)
        {
            used = true;
            content += row;
        }
    };
    // A file per calendar or reminder list: its rows are its items, its text is made at the end.
    struct GroupFile
    {
        TablePage page;
        std::vector<std::size_t> items;
    };
    using CopyToPath =
        std::function<std::int32_t(const std::string& destination, const CopyProgressCallback&)>;

    void work();
    void writeEntry(const ItemEntry& entry);
    // The items of the categories that came after the first five.
    void writeVoicemail(std::size_t index);
    void writeVoiceMemo(std::size_t index);
    void writeCalendarEvent(std::size_t index);
    void writeReminder(std::size_t index);
    void writeSafariItem(std::size_t index);
    // Copies a recording under its free name in `folder`, or reports a failure row for one the
    // backup lacks (empty `audioPath`). Returns what a table row says of it.
    RecordingCopy copyRecording(const std::string& audioPath, const std::string& folder,
                                const std::string& name);
    // The group's file for `name` (made for `wanted` at its first row), with `index` added.
    void addGroupItem(std::map<std::string, GroupFile>& files, const std::string& name,
                      const std::string& wanted, std::size_t index);
    // Copies an item's file under its free name in `folder`; returns the copy's result and the
    // path it wrote. A HEIF picture gets its JPEG beside it when the setup asks for it.
    std::int32_t copyMedia(const std::string& source, const std::string& folder, const std::string& name,
                           std::string& written);
    // A file recovered with an item (a Live Photo's movie): copied under its free name in
    // `folder`; only a failure adds a row, since it is no item of its own.
    void copyCompanion(const std::string& source, const std::string& folder, const std::string& name);
    // The JPEG of the HEIF picture `source` beside `written`, its copy; only a failure adds a row.
    // Returns the JPEG's path, empty when it failed.
    std::string saveJpegBeside(const std::string& source, const std::string& written);
    // Puts the attachment files of a conversation's messages into `folder`'s "attachments/":
    // copies of the stored files (with a JPEG beside a HEIF picture, for the page), .vcf files
    // of contact cards. Each file is a details row; one the backup lacks is a failure row. After
    // a cancel nothing more is copied.
    template <typename Message>
    AttachmentCopies copyChatAttachments(const std::vector<Message>& messages, const std::string& folder);
    AttachmentCopy copyAttachment(const MessageAttachment& attachment, const std::string& folder);
    AttachmentCopy writeContactCard(const MessageAttachment& attachment, const std::string& folder);
    // Copies through the data source to the first free name for `wanted`, passing over names
    // the source finds taken when it creates them. Returns the copy's result, or EEXIST when no
    // free name is left; `path` names the last destination.
    std::int32_t copyToFreeName(const std::string& wanted, const CopyToPath& copy,
                                const CopyProgressCallback& progress, std::string& path);
    // A database copy under its free name; only a failure adds a row.
    void copyDatabase(const std::string& wanted, const std::function<std::int32_t(const std::string&)>& copy);
    // Adds a row to the page (created with its first row) and reports it with the page's path,
    // as a failure when the page could not be created.
    void addTableRow(TablePage& page, const std::string& row);
    void finish();
    // Writes head, content and tail of a started page; a failure turns the page's rows into
    // failure rows, cancelled or not.
    void writeTablePage(TablePage& page, const HtmlTemplate& pageTemplate);
    void writeTablePage(TablePage& page, const std::string& head, const std::string& tail);
    // Creates the side file under its free name and writes head, content and tail; a failure adds
    // a row and deletes what was written of it. Nothing for a file without rows.
    void writeSideFile(SideFile& file, const std::string& head, const std::string& tail);
    void finishNewCategories();
    std::int32_t report(std::int32_t percent, std::int32_t error, const std::string& path);
    // Adds a failure row past the gate: held or cancelled, the run still tells about it.
    void addFailureRow(const std::string& path, std::int32_t error);

    std::vector<ItemEntry> m_entries;
    std::int32_t m_tickedTotal;
    const ScanResults& m_results;
    IPhoneRecoveryParse& m_source;
    RecoverSetup m_setup;
    RecoverEvents m_events;
    Templates m_templates;
    CopyProgressCallback m_report;

    std::string m_runStamp;
    OutputNames m_names;
    bool m_conversationStarted = false;
    TablePage m_calls;
    TablePage m_notes;
    TablePage m_contacts;
    std::vector<std::size_t> m_contactItems; // the contacts of the table, for Contacts.vcf
    std::time_t m_startTime = 0;

    std::string m_voicemailFolder;
    SideFile m_voicemailPage;
    SideFile m_voicemailCsv;
    std::string m_voiceMemoFolder;
    SideFile m_voiceMemoPage;
    std::string m_calendarFolder;
    std::map<std::string, GroupFile> m_calendarFiles; // by calendar name
    SideFile m_calendarPage;
    std::string m_reminderFolder;
    std::map<std::string, GroupFile> m_reminderFiles; // by list name
    SideFile m_reminderPage;
    TablePage m_bookmarkFile;
    std::vector<std::size_t> m_bookmarkItems;
    TablePage m_historyPage;
    SideFile m_historyCsv;

    ReportGate m_gate;
    mutable std::mutex m_lock; // the counts and rows
    RecoverCounts m_counts;
    // Oldest first: rows() turns them round, so that thousands of failures cost no moves.
    std::vector<RecoverRow> m_failureRows;
    std::vector<RecoverRow> m_successRows;

    std::atomic<bool> m_finished {false};
    std::thread m_worker;
};

} // namespace lumidex
