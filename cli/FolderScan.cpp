#include "cli/FolderScan.h"

#include "cli/TerminalText.h"
#include "platform/ResultCodes.h"
#include "store/LocalBackupRecovery.h"

#include <cstdio>

namespace lumidex::cli {

bool FolderScan::prepare(const std::string& command, const std::string& folder)
{
    m_command = command;
    if (m_reader.readBackupSummary(m_summary, folder) != result::Success) {
        std::fprintf(stderr, "lumidex-cli %s: %s has no readable Info.plist; pick the backup folder itself\n",
                     command.c_str(), terminalText(folder).c_str());
        return false;
    }
    return true;
}

std::int32_t FolderScan::scan(const std::string& password)
{
    m_reader.setCurrentBackup(m_summary);
    auto source = std::make_unique<CLocalBuckupRecovery>();
    source->attach(&m_reader);

    ScanEvents events;
    events.reported = [this](std::int32_t value) { m_progress.push_back(value); };
    events.progressShown = [this](std::int32_t percent) { m_bar.show(percent); };
    events.wrongPassword = [this] {
        std::fprintf(stderr, "lumidex-cli %s: the backup password is wrong\n", m_command.c_str());
    };
    events.failed = [this](std::int32_t code) {
        if (m_summary.encrypted && code == result::Missing) {
            std::fprintf(
                stderr,
                "lumidex-cli %s: the backup is encrypted, and this build has no decryption program to "
                "open it\n",
                m_command.c_str());
            return;
        }
        std::fprintf(stderr, "lumidex-cli %s: the backup could not be opened (result %d)\n",
                     m_command.c_str(), code);
    };
    {
        std::lock_guard lock(m_runLock);
        m_run = std::make_unique<ScanRun>(std::move(source), password, std::move(events));
        if (m_stopped) {
            m_run->stop();
        }
        m_run->start();
    }
    m_run->waitUntilFinished();
    m_bar.finish();
    return m_run->result();
}

void FolderScan::stop()
{
    std::lock_guard lock(m_runLock);
    m_stopped = true;
    if (m_run) {
        m_run->stop();
    }
}

} // namespace lumidex::cli
