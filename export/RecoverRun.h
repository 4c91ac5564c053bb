// One recover run on its own worker thread: every ticked, shown item of the scan's item map is
// written below the recover root (media copied by the data source, conversations and tables
// made from records), then the run is finished with the database copies and the stamped pages.
// It keeps the counts and the details rows that the recover window shows; the window and
// lumidex-cli only display what it reports.
#pragma once

#include "export/HtmlTemplate.h"
#include "store/RecoveryParse.h"
#include "store/ReportGate.h"
#include "store/ScanResults.h"
#include "store/StatisticsObj.h"

#include <atomic>
#include <ctime>
#include <functional>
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
};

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
    std::string templateFolder; // holds the five page templates
    std::string deviceName;     // put into the page titles
    std::time_t startTime = 0;  // the run stamp's moment; 0: the time the worker starts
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

    // Loads the five templates. Returns 0, or the error of the first that cannot be read; the
    // run must not start then, and nothing has been written.
    std::int32_t loadTemplates();

    void start();
    // While held, the worker waits inside its next report (the window asks whether to cancel).
    void holdReports();
    void releaseReports();
    // Every later report answers 2: the item in progress stops, the remaining items are still
    // handed to their writers (a copy writes its first block, a conversation its first message,
    // rows are still collected) and the run is finished as usual, but nothing more is counted.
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
    };

    void work();
    void writeEntry(const ItemEntry& entry);
    void copyMedia(const std::string& source, const std::string& folder, const std::string& name);
    void finish();
    // Writes head, content and tail of a stamped page; a failure turns the page's rows into
    // failure rows.
    void writeTablePage(const std::string& path, const HtmlTemplate& pageTemplate,
                        const std::string& content);
    std::int32_t report(std::int32_t percent, std::int32_t error, const std::string& path);

    std::vector<ItemEntry> m_entries;
    std::int32_t m_tickedTotal;
    const ScanResults& m_results;
    IPhoneRecoveryParse& m_source;
    RecoverSetup m_setup;
    RecoverEvents m_events;
    Templates m_templates;
    CopyProgressCallback m_report;

    std::string m_runStamp;
    bool m_conversationStarted = false;
    std::string m_callContent;
    std::string m_noteContent;
    std::string m_contactContent;

    ReportGate m_gate;
    mutable std::mutex m_lock; // the counts and rows
    RecoverCounts m_counts;
    std::vector<RecoverRow> m_failureRows; // newest first, as they show on top
    std::vector<RecoverRow> m_successRows;

    std::atomic<bool> m_finished {false};
    std::thread m_worker;
};

} // namespace lumidex
