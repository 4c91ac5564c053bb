// One scan of a data source on its own worker thread: open, then every scan step in order,
// keeping each category's results in list order and the counters of CStatisticsObj. The scan
// page and lumidex-cli both drive this class and only display what it reports.
#pragma once

#include "records/ReadControl.h"
#include "store/ItemKind.h"
#include "store/RecoveryParse.h"
#include "store/ReportGate.h"
#include "store/ScanResults.h"
#include "store/StatisticsObj.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumidex {

enum class ScanStep
{
    CameraRollAndPhotoStream,
    Messages,
    MessageAttachments,
    Contacts,
    CallHistory,
    Notes,
    AppFiles,
    WhatsAppChats,
    WhatsAppAttachments,
    Voicemail,
    Reminders,
    Calendar,
    VoiceMemos,
    Safari,
    AppDocuments,
};

// Safari's items in the counters: its bookmarks (with the Reading List) in list order, then its
// history, counted in these two groups.
inline constexpr std::string_view safariBookmarksGroup = "Bookmarks";
inline constexpr std::string_view safariHistoryGroup = "History";

// What happened during a scan. Every event is called on the worker thread; a window marshals
// them to its own thread.
struct ScanEvents
{
    std::function<void(std::int32_t value)> reported;        // every value the source reported
    std::function<void()> pageShown;                         // the first report of 1
    std::function<void(std::int32_t percent)> progressShown; // the bar's new value
    std::function<void()> opened;                            // open succeeded; the steps follow
    std::function<void(ScanStep step, const std::vector<ItemKind>& filled)> stepFinished;
    std::function<void()> wrongPassword;           // no finished event follows
    std::function<void(std::int32_t code)> failed; // open failed (not stopped)
    std::function<void(std::int32_t lastResult)> finished;
};

class ScanRun
{
public:
    // Takes the data source, already attached to its reader; gives it the run's progress callback.
    ScanRun(std::unique_ptr<IPhoneRecoveryParse> source, std::string password, ScanEvents events);
    // Stops a running scan and waits for its worker: nothing is left running.
    ~ScanRun();
    ScanRun(const ScanRun&) = delete;
    ScanRun& operator=(const ScanRun&) = delete;

    // Starts the worker; a run is started once. A run paused before its start waits at the
    // first progress report.
    void start();

    // The limits of the database reading of open and of each step (tests set small ones). Call
    // before start().
    void setReadLimits(const ReadLimits& limits) { m_readLimits = limits; }

    // Pausing makes the worker wait inside its next progress report until resumed or stopped.
    void pause();
    void resume();
    bool isPaused() const;

    // Asks the worker to stop: its next progress report answers 2 (a device backup also sees
    // quitRequests raised) and a database statement it is running ends. Returns at once;
    // waitUntilFinished() waits for the end.
    void stop();
    void waitUntilFinished();
    bool isFinished() const { return m_finished.load(); }

    // The result of open, or of the step that ended the scan.
    std::int32_t result() const { return m_result.load(); }

    // The result of the step that filled the category: 0, the reader's code when its database
    // could not be read (whole or at all), 2 when the scan was stopped during it; nothing before
    // the step has run.
    std::optional<std::int32_t> categoryResult(ItemKind kind) const;

    // The databases that the backup holds but the finished steps could not read whole (not a
    // database, an unknown schema, a failed statement, a read limit), in reading order. A
    // database the backup lacks is not among them, nor the one whose reading a stop ended.
    std::vector<DatabaseReading> unreadDatabases() const;

    // How many deleted messages the messages database has lost for good (records/MissingMessages.h),
    // from the end of the messages step on; 0 before it and when unknown. Any thread.
    std::int64_t unrecoveredDeletedMessages() const { return m_unrecoveredDeletedMessages.load(); }
    // How many of the deleted messages were found again, from the same time on. Any thread.
    std::int64_t recoveredDeletedMessages() const { return m_recoveredDeletedMessages.load(); }

    // A category's results may be read once its step's event has come (the worker does not
    // touch them afterwards) or after the scan has finished.
    const ScanResults& results() const { return m_results; }
    // Hands the results over once the scan has finished, leaving results() empty.
    ScanResults takeResults() { return std::move(m_results); }
    IPhoneRecoveryParse& source() { return *m_source; }

    // Runs `action` with the counters while no step is updating them.
    template <typename Action>
    decltype(auto) withStatistics(Action&& action)
    {
        std::lock_guard lock(m_statisticsLock);
        return action(m_statistics);
    }

private:
    void work();
    std::int32_t onProgress(std::int32_t value);
    std::int32_t runStep(ScanStep step);
    std::vector<ItemKind> countStep(ScanStep step, std::int32_t stepResult);
    // Keeps the step's readings that did not read their database whole, unless a stop ended it.
    void collectUnread(std::int32_t stepResult);

    std::unique_ptr<IPhoneRecoveryParse> m_source;
    std::string m_password;
    ScanEvents m_events;
    ScanResults m_results;

    mutable std::mutex m_statisticsLock; // the counters, the category results and the unread list
    CStatisticsObj m_statistics;
    std::array<std::optional<std::int32_t>, allItemKinds.size() + 1> m_categoryResults;
    std::vector<DatabaseReading> m_unread;
    std::size_t m_readingsSeen = 0; // worker thread only

    ReportGate m_gate;
    ReadStop m_readStop;
    ReadLimits m_readLimits;
    std::int32_t m_lastShown = 0; // worker thread only

    std::atomic<bool> m_finished {true};
    std::atomic<std::int32_t> m_result {0};
    std::atomic<std::int64_t> m_unrecoveredDeletedMessages {0};
    std::atomic<std::int64_t> m_recoveredDeletedMessages {0};
    std::thread m_worker;
};

} // namespace lumidex
