/*
 * Drives one command-line scan, of a backup folder or of a connected device. prepare or
 * prepareDevice fills the summary, then scan builds the matching recovery source and runs a
 * ScanRun to its end while printing failures to stderr. finishDevice disconnects afterwards and
 * does nothing for a folder. The device path uses the process-wide deviceSession(). m_runLock and
 * m_stopped let stop take effect even when it comes before the run exists.
 */
#include "cli/FolderScan.h"

#include "cli/TerminalText.h"
#include "device/DeviceBackup.h"
#include "device/DeviceSession.h"
#include "platform/ErrorText.h"
#include "platform/ResultCodes.h"
#include "store/DeviceRecovery.h"
#include "store/LocalBackupRecovery.h"

#include <cerrno>
#include <cstdio>

namespace lumidex::cli {

namespace {

// Why a category's database could not be read, for the codes that say more than their number;
// the other codes come from SQLite's open and are given as numbers only.
std::string readingFailureText(std::int32_t code)
{
    // ELOOP is an errno value checked among the result codes. ReadLimitReached takes the
    // platform's own text, and every other code gets the generic phrase.
    switch (code) {
    case result::SqlFailed:
        return "the database is damaged or of a form this program does not read";
    case ELOOP:
        return "it is a symbolic link, which is never followed out of a backup";
    case result::ReadLimitReached:
        return platform::errorText(code);
    default:
        return "it could not be opened";
    }
}

} // namespace

// Reads only the backup summary, so nothing else in the folder is checked here. On failure the
// reason is printed and false returned.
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

bool FolderScan::prepareDevice(const std::string& command, const std::string& udid)
{
    m_command = command;
    m_device = true;
    DeviceSession& session = deviceSession();
    // The session works in the reader's work folder, and this is set before connecting.
    session.workFolder = m_reader.workFolder();
    if (!isSupportSoftwareInstalled()) {
        std::fprintf(stderr,
                     "lumidex-cli %s: usbmuxd cannot be reached; install it and plug the device in "
                     "(see the README)\n",
                     command.c_str());
        return false;
    }
    bool willEncrypt = false;
    // An empty udid is passed on as is. willEncrypt comes back set by the connection and later
    // becomes the summary's encryption flag.
    const std::int32_t connected = connectDevice(session, willEncrypt, udid);
    if (connected != 0) {
        // Read before disconnecting, so the message reflects what the connection attempt found.
        const bool found = session.device != nullptr;
        disconnectDevice(session);
        // A plain failure with no device object means nothing matched. Any other code, or a device
        // that was found, is reported as a refused connection.
        if (!found && connected == deviceResult::Failed) {
            std::fprintf(stderr, "lumidex-cli %s: %s\n", command.c_str(),
                         udid.empty() ? "no device is connected"
                                      : ("no device " + terminalText(udid) + " is connected").c_str());
        } else {
            std::fprintf(stderr,
                         "lumidex-cli %s: the device did not accept the connection (result %d); unlock it "
                         "and answer Trust on its screen, then try again\n",
                         command.c_str(), connected);
        }
        return false;
    }
    // Reset so nothing from an earlier summary remains, since only encryption and the device name
    // are known here.
    m_summary = {};
    m_summary.encrypted = willEncrypt;
    m_summary.displayName = session.deviceName;
    return true;
}

// A device left with encryption off makes this false even when the scan itself succeeded.
bool FolderScan::finishDevice()
{
    if (!m_device) {
        return true;
    }
    DeviceSession& session = deviceSession();
    disconnectDevice(session);
    if (session.encryptionLeftOff) {
        std::fprintf(
            stderr,
            "lumidex-cli %s: backup encryption on the device is OFF and could not be turned on again; "
            "run \"idevicebackup2 encryption on PASSWORD\" or turn on \"Encrypt local backup\" in "
            "the sync software\n",
            m_command.c_str());
        return false;
    }
    return true;
}

std::int32_t FolderScan::scan(const std::string& password)
{
    std::unique_ptr<IPhoneRecoveryParse> source;
    // Stays null for a device. The failed handler reads it only when m_device is false.
    const CLocalBuckupRecovery* local = nullptr;
    if (m_device) {
        source = std::make_unique<CDeviceRecovery>(deviceSession());
    } else {
        // As in the whole-backup helper, the backup is made current before the source is attached
        // to the reader.
        m_reader.setCurrentBackup(m_summary);
        auto backup = std::make_unique<CLocalBuckupRecovery>();
        local = backup.get();
        source = std::move(backup);
    }
    source->attach(&m_reader);

    ScanEvents events;
    // Every reported value is kept in m_progress, while percentages only drive the bar.
    events.reported = [this](std::int32_t value) { m_progress.push_back(value); };
    events.progressShown = [this](std::int32_t percent) { m_bar.show(percent); };
    events.wrongPassword = [this] {
        std::fprintf(stderr, "lumidex-cli %s: the backup password is wrong\n", m_command.c_str());
    };
    events.failed = [this, local](std::int32_t code) {
        if (m_device) {
            const std::string& why = deviceSession().errorDescription;
            std::fprintf(stderr, "lumidex-cli %s: the device backup failed%s%s (result %d)\n",
                         m_command.c_str(), why.empty() ? "" : ": ", terminalText(why).c_str(), code);
            return;
        }
        // A decryption failure takes priority over the generic message, because its text says why
        // the backup could not be opened.
        if (!local->decryptionFailure().empty()) {
            std::fprintf(stderr,
                         "lumidex-cli %s: the encrypted backup could not be decrypted: %s (result %d)\n",
                         m_command.c_str(), terminalText(local->decryptionFailure()).c_str(), code);
            return;
        }
        std::fprintf(stderr, "lumidex-cli %s: the backup could not be opened (result %d)\n",
                     m_command.c_str(), code);
    };
    {
        // Creating m_run and checking m_stopped happen under the same lock as stop(). A stop
        // before this block is applied to the new run before it starts, and a stop after it finds
        // m_run.
        std::lock_guard lock(m_runLock);
        m_run = std::make_unique<ScanRun>(std::move(source), password, std::move(events));
        if (m_stopped) {
            m_run->stop();
        }
        m_run->start();
    }
    // The wait happens outside the lock so that stop() can take the lock meanwhile.
    m_run->waitUntilFinished();
    m_bar.finish();
    // Runs whatever the result, so partly read databases are reported even after a successful
    // scan.
    reportIncompleteReading();
    return m_run->result();
}

void FolderScan::reportIncompleteReading() const
{
    // A damaged manifest is only a warning; the scan lists what it still names.
    if (m_run->source().manifestDamaged()) {
        std::fprintf(stderr,
                     "lumidex-cli %s: the backup's manifest is damaged; what it still names is listed, "
                     "files it no longer names are missing\n",
                     m_command.c_str());
    }
    for (const DatabaseReading& unread : m_run->unreadDatabases()) {
        std::fprintf(stderr, "lumidex-cli %s: %s could not be read completely: %s: %s (result %d)\n",
                     m_command.c_str(), std::string(itemKindName(unread.kind)).c_str(),
                     terminalText(unread.file).c_str(), readingFailureText(unread.result).c_str(),
                     unread.result);
    }
}

// Moves the run's results into a vector that is never freed, so they stay alive until exit. It
// needs scan to have run, since m_run is dereferenced.
void FolderScan::leaveResultsToProcessEnd()
{
    // Held from a static, so that leak checkers see them reachable rather than lost.
    static auto* const left = new std::vector<std::unique_ptr<ScanResults>>();
    left->push_back(std::make_unique<ScanResults>(m_run->takeResults()));
}

// May come before scan: m_stopped carries the request to the run once it is created.
void FolderScan::stop()
{
    std::lock_guard lock(m_runLock);
    m_stopped = true;
    if (m_run) {
        m_run->stop();
    }
}

} // namespace lumidex::cli
