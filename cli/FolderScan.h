// A scan of one backup folder or of the connected device for the commands that need one (scan,
// recover): the reader, the backup's summary, the scan run with a progress bar, and a stop that
// Ctrl-C can call.
#pragma once

#include "cli/ProgressBar.h"
#include "store/BackupReader.h"
#include "store/ScanRun.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumidex::cli {

class FolderScan
{
public:
    // Reads the folder's Info.plist as for a folder the user picks. Returns false, after a
    // message on stderr, when the folder holds none.
    bool prepare(const std::string& command, const std::string& folder);
    // Connects the device the multiplexer lists first, or the one named `udid`. Returns false,
    // after a message on stderr, when none can be connected.
    bool prepareDevice(const std::string& command, const std::string& udid);
    // Disconnects a connected device; says on stderr when its backup encryption stayed off.
    // Returns false in that case.
    bool finishDevice();

    // Scans the prepared folder to the end (or until stopped) and returns the run's result.
    // Every value the data source reported is kept in `progress`.
    std::int32_t scan(const std::string& password);

    // Stops a running scan; safe from any thread, and before or after the scan.
    void stop();

    ScanRun& run() { return *m_run; }
    // Keeps the finished scan's results until the process ends, never freed: the command line
    // ends right after its command, and the system takes the memory of a large backup's results
    // back at once where freeing them record by record takes a noticeable moment. The window and
    // the tests, which scan again, free theirs.
    void leaveResultsToProcessEnd();
    const BackupSummary& summary() const { return m_summary; }
    const std::vector<std::int32_t>& progress() const { return m_progress; }

private:
    // Says on stderr what the scan could not read: a damaged manifest, and each database that
    // was there but could not be read whole (the scan's unread list), one line each.
    void reportIncompleteReading() const;

    std::string m_command;
    BackupReader m_reader;
    BackupSummary m_summary;
    ProgressBar m_bar;
    std::vector<std::int32_t> m_progress;
    std::mutex m_runLock;
    std::unique_ptr<ScanRun> m_run;
    bool m_stopped = false;
    bool m_device = false;
};

} // namespace lumidex::cli
