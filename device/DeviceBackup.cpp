// The backup run: the summary file, the backup request and the device-link message loop that
// hands the device's file requests to the file operations; and the password changes around it.
#include "device/DeviceBackup.h"

#include "device/DeviceDiagnostics.h"
#include "device/DeviceLinkFiles.h"
#include "device/InfoPlistBuilder.h"
#include "device/LockdownValues.h"
#include "device/MobileBackupChannel.h"
#include "device/QuitRequests.h"
#include "device/SilenceWatch.h"
#include "platform/Files.h"
#include "platform/Folders.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lumidex {

namespace {

// The pause after an empty receive lasts up to this long, in pauseStep slices, so that a stop
// request is seen within about 100 ms and not only after the whole 3 s. That gives at most 30
// checks per pause.
constexpr auto noMessagePause = std::chrono::milliseconds(3000);
constexpr auto pauseStep = std::chrono::milliseconds(100);

// The real at `index` of the message array, when there is one.
void followProgressAt(plist_t message, std::uint32_t index)
{
    // dispatch passes index 3 for downloads, moves and removals, and index 2 for uploads. A
    // missing item or one that is not a real leaves the progress as it was.
    plist_t node = plist_array_get_item(message, index);
    if (!node || plist_get_node_type(node) != PLIST_REAL) {
        return;
    }
    double reported = 0.0;
    plist_get_real_val(node, &reported);
    // Suppose current is 40. A report of 45 gives 45, and a report of 0 keeps 40. From a current
    // of 0, a report of 100 is 100 ahead, not less than 99, so it keeps 0.
    overallProgress() = followedProgress(overallProgress(), reported);
}

// The device's final answer: minus its error code, its description kept for the caller.
std::int32_t finalAnswer(plist_t message, DeviceSession& session)
{
    // The answer dictionary is item 1 of the message. If it is missing or is not a dictionary, the
    // operation counts as done, with 0.
    plist_t answer = plist_array_get_item(message, 1);
    if (!answer || plist_get_node_type(answer) != PLIST_DICT) {
        return 0;
    }
    std::int32_t result = 0;
    // Only an unsigned ErrorCode makes a failure. A description alone leaves the result at 0. An
    // ErrorCode of 5000000000 is clamped to 2147483647, so the result is -2147483647.
    plist_t code = plist_dict_get_item(answer, "ErrorCode");
    if (code && plist_get_node_type(code) == PLIST_UINT) {
        std::uint64_t value = 0;
        plist_get_uint_val(code, &value);
        // A code past the result's range still reads as a failure, never as a wrapped value.
        result = -static_cast<std::int32_t>(
            std::min<std::uint64_t>(value, std::numeric_limits<std::int32_t>::max()));
    }
    // Without a description, session.errorDescription keeps what it held before. runBackup clears
    // it first, so after a backup it holds only this run's text.
    if (const auto description = boundedText(plist_dict_get_item(answer, "ErrorDescription"))) {
        session.errorDescription = *description;
    }
    if (const auto content = boundedText(plist_dict_get_item(answer, "Content"))) {
        // The Content text goes only to the diagnostic lines on standard error, not to the caller.
        deviceDiagnostic("%s\n", content->c_str());
    }
    return result;
}

// Carries out one file request of the device; other messages are left to the loop.
void dispatch(const std::string& name, plist_t message, DeviceLinkChannel& channel, const std::string& root)
{
    // A name that none of the branches match is dropped. The loop has still heard from the device,
    // and it still reports progress for it.
    if (name == "DLMessageDownloadFiles") {
        followProgressAt(message, 3);
        sendFilesToDevice(channel, root, message);
    } else if (name == "DLMessageUploadFiles") {
        followProgressAt(message, 2);
        receiveFilesFromDevice(channel, root, message);
    } else if (name == "DLMessageGetFreeDiskSpace") {
        reportFreeSpaceToDevice(channel, root);
    } else if (name == "DLContentsOfDirectory") {
        listFolderForDevice(channel, root, message);
    } else if (name == "DLMessageCreateDirectory") {
        createFolderForDevice(channel, root, message);
    } else if (name == "DLMessageMoveFiles" || name == "DLMessageMoveItems") {
        followProgressAt(message, 3);
        moveItemsForDevice(channel, root, message);
    } else if (name == "DLMessageRemoveFiles" || name == "DLMessageRemoveItems") {
        followProgressAt(message, 3);
        removeItemsForDevice(channel, root, message);
    } else if (name == "DLMessageCopyItem") {
        copyItemForDevice(channel, root, message);
    }
}

// The pause after a receive that brought nothing; a stop ends it early.
void pauseAfterSilence()
{
    // The pause ends at the first slice after quitRequests() turns positive.
    for (auto waited = std::chrono::milliseconds(0); waited < noMessagePause && quitRequests() <= 0;
         waited += pauseStep) {
        std::this_thread::sleep_for(pauseStep);
    }
}

// Passing OldPassword alone turns encryption off, and NewPassword alone turns it on. The answer
// comes through runMessageLoop with an empty root, so the file handlers ignore any file request
// made during it. The loop also resets the progress and the stop count.
std::int32_t changePassword(DeviceSession& session, const char* passwordKey, const std::string& password)
{
    plist_t options = plist_new_dict();
    plist_dict_set_item(options, "TargetIdentifier", plist_new_string(session.udid.c_str()));
    plist_dict_set_item(options, passwordKey, plist_new_string(password.c_str()));
    mobilebackup2_send_message(session.backupService, "ChangePassword", options);
    plist_free(options);
    return runMessageLoop(session.backupService, "", session);
}

std::int32_t writeSummary(DeviceSession& session, const std::string& deviceFolder)
{
    // The old Info.plist is deleted first. If buildInfoPlist gives nothing, or the XML conversion
    // gives nothing, the replacement is written with empty text.
    const std::string path = deviceFolder + "/Info.plist";
    platform::deleteFile(path);
    plist_t summary = buildInfoPlist(session.udid, session.lockdown, session.fileService);
    std::string text;
    if (summary) {
        char* xml = nullptr;
        std::uint32_t length = 0;
        plist_to_xml(summary, &xml, &length);
        if (xml) {
            text.assign(xml, length);
        }
        plist_to_xml_free(xml);
        plist_free(summary);
    }
    return platform::replaceFileAtomically(path, text);
}

// Deletes the files (not the folders) of a folder whose names do not begin with '.'.
void deleteFilesIn(const std::string& folder)
{
    // Hidden names and subfolders are kept, and a failed unlink is passed over.
    std::vector<platform::FolderEntry> entries;
    platform::listFolder(folder, entries);
    for (const auto& entry : entries) {
        if (!entry.name.starts_with('.') && !entry.isFolder) {
            ::unlink((folder + "/" + entry.name).c_str());
        }
    }
}

// Turns encryption on again after a backup; a backup that ended half-way leaves the device in
// the middle of its conversation, so the service is opened afresh first.
void restoreEncryption(DeviceSession& session, const std::string& password, bool backupFailed)
{
    // After a failed backup the device may still be in the middle of that conversation. If the
    // service cannot be reopened, encryption stays off, encryptionLeftOff records this, and the
    // encryption note stays on disk.
    if (backupFailed) {
        const std::int32_t reopened = reopenBackupService(session);
        if (reopened != 0) {
            session.encryptionLeftOff = true;
            return;
        }
    }
    enableBackupEncryption(session, password);
}

} // namespace

std::atomic<double>& overallProgress()
{
    // There is one progress value per process, shared by every loop. runMessageLoop sets it back
    // to 0 each time it starts.
    static std::atomic<double> progress {0.0};
    return progress;
}

double followedProgress(double current, double reported)
{
    // Values of 0 and below are ignored, and so are jumps of 99 or more. This keeps a stray report
    // from moving the progress far ahead at once.
    return reported > 0.0 && reported - current < 99.0 ? reported : current;
}

std::int32_t progressForShare(std::int32_t share, double overall)
{
    // With a share of 50 and overall 37.5, floor(18.75) gives 18. Overall 100 gives the whole
    // share.
    return static_cast<std::int32_t>(std::floor(share * overall / 100.0));
}

std::int32_t runBackup(DeviceSession& session, const std::string& folder, const std::string& password)
{
    session.errorDescription.clear();
    platform::createFolderWithParents(folder);
    // idle stays false for the whole run, and every return below sets it true again.
    session.idle = false;
    std::int32_t result = 0;
    // Without backupIntoFolderMode nothing is backed up and the result is 0, though the folder has
    // already been created.
    if (session.mode & backupIntoFolderMode) {
        if (!isPlainDeviceIdentifier(session.udid)) {
            session.idle = true;
            return deviceResult::NotAvailable;
        }
        // Encryption is turned off before the request; if that fails, no backup is tried.
        if (session.willEncrypt) {
            result = disableBackupEncryption(session, password);
            if (result != 0) {
                session.idle = true;
                return result;
            }
        }
        // backupFolder is set before the backup starts, so that clearBackupFolder knows what to
        // empty if the backup fails.
        session.backupFolder = folder + "/" + session.udid;
        result = startBackup(session, folder);
        if (result != 0) {
            // The files are emptied first, and then the whole device folder below the root is
            // removed.
            clearBackupFolder(session);
            removeFailedBackup(session, folder);
        }
        // encryptionToRestore is only true after a successful disable, so encryption is turned on
        // again whether or not the backup worked.
        if (session.encryptionToRestore) {
            restoreEncryption(session, password, result != 0);
        }
    }
    session.idle = true;
    return result;
}

std::int32_t disableBackupEncryption(DeviceSession& session, const std::string& password)
{
    // A device that does not encrypt needs no change, and the result is 0.
    if (!session.willEncrypt) {
        return 0;
    }
    // Encryption cannot be turned off without the password, a service and a plain identifier.
    if (password.empty() || !session.backupService || !isPlainDeviceIdentifier(session.udid)) {
        return deviceResult::NotAvailable;
    }
    // The note goes first: should the program end before encryption is on again, the next
    // start still knows.
    writeEncryptionNote(session.workFolder, session.udid);
    // On success, willEncrypt turns false, so a second call does nothing. encryptionToRestore
    // tells runBackup to turn encryption on again.
    const std::int32_t result = changePassword(session, "OldPassword", password);
    if (result == 0) {
        session.willEncrypt = false;
        session.encryptionToRestore = true;
    } else {
        // Encryption was never turned off, so the note is no longer needed.
        removeEncryptionNote(session.workFolder, session.udid);
    }
    return result;
}

std::int32_t enableBackupEncryption(DeviceSession& session, const std::string& password)
{
    // The result starts at NotAvailable, so a missing password or service counts as a failure and
    // sets encryptionLeftOff.
    std::int32_t result = deviceResult::NotAvailable;
    if (!password.empty() && session.backupService) {
        result = changePassword(session, "NewPassword", password);
    }
    if (result == 0) {
        session.willEncrypt = true;
        session.encryptionToRestore = false;
        session.encryptionLeftOff = false;
        // The note is removed only here. After a failure it stays, so a later start still knows
        // that encryption is off.
        removeEncryptionNote(session.workFolder, session.udid);
    } else {
        session.encryptionLeftOff = true;
    }
    return result;
}

std::int32_t startBackup(DeviceSession& session, const std::string& root)
{
    // The root must already be a folder; runBackup creates it first.
    if (root.empty() || !platform::isFolder(root) || !isPlainDeviceIdentifier(session.udid) ||
        !session.backupService) {
        return deviceResult::NotAvailable;
    }
    // This is the same root/udid path that runBackup stores in backupFolder.
    const std::string deviceFolder = root + "/" + session.udid;
    platform::createFolderWithParents(deviceFolder);
    writeSummary(session, deviceFolder);
    // The identifier is passed as both the target and the source identifier of the Backup request.
    // A failure to send is returned as the library's error code.
    const mobilebackup2_error_t requested = mobilebackup2_send_request(
        session.backupService, "Backup", session.udid.c_str(), session.udid.c_str(), nullptr);
    if (requested != MOBILEBACKUP2_E_SUCCESS) {
        return requested;
    }
    return runMessageLoop(session.backupService, root, session);
}

std::int32_t runMessageLoop(mobilebackup2_client_t client, const std::string& root, DeviceSession& session)
{
    // Each loop starts with the progress at 0 and no stop requests.
    overallProgress() = 0.0;
    quitRequests() = 0;
    std::int32_t result = 0;
    MobileBackupChannel channel(client);
    // The silence limit is counted from the start of the loop and restarts at each message that
    // arrives.
    SilenceWatch silence(deviceSilenceLimit(), SilenceWatch::Clock::now());
    while (true) {
        plist_t message = nullptr;
        char* name = nullptr;
        const mobilebackup2_error_t received = mobilebackup2_receive_message(client, &message, &name);
        // The name is copied before it is freed. A null name becomes an empty name, which dispatch
        // ignores.
        const std::string messageName = name ? name : "";
        std::free(name);
        if (received != MOBILEBACKUP2_E_SUCCESS || !message) {
            plist_free(message);
            // A vanished device ends the loop at once; an attached but silent one after the limit.
            const bool linkAlive =
                received == MOBILEBACKUP2_E_RECEIVE_TIMEOUT || received == MOBILEBACKUP2_E_PLIST_ERROR;
            if (!linkAlive || !channel.devicePresent()) {
                result = deviceResult::Failed;
                break;
            }
            pauseAfterSilence();
            // Once the limit is passed, the stop count is raised, so the check at the end of this
            // pass ends the loop with Failed.
            if (silence.exceeded(SilenceWatch::Clock::now())) {
                ++quitRequests();
                result = deviceResult::Failed;
            }
        } else {
            silence.heard(SilenceWatch::Clock::now());
            // A disconnect ends the loop with result 0. A non-zero result from the callback would
            // already have ended it.
            if (messageName == "DLMessageDisconnect") {
                plist_free(message);
                break;
            }
            if (messageName == "DLMessageProcessMessage") {
                // The final answer becomes the loop's result, as 0 or minus the error code.
                result = finalAnswer(message, session);
                plist_free(message);
                break;
            }
            dispatch(messageName, message, channel, root);
            plist_free(message);
            if (session.progressCallback) {
                // A non-zero return from the callback stops the loop and becomes its result.
                result = session.progressCallback(progressForShare(session.progressShare, overallProgress()));
                if (result != 0) {
                    break;
                }
            }
        }
        // This one check ends the loop for stop requests from outside and for the silence limit
        // alike.
        if (quitRequests() > 0) {
            result = deviceResult::Failed;
            break;
        }
    }
    // The sync lock is released on every way out of the loop.
    releaseDeviceSyncLock(session);
    return result;
}

std::int32_t clearBackupFolder(DeviceSession& session)
{
    // An empty backupFolder means no backup was started, so there is nothing to clear.
    if (session.backupFolder.empty()) {
        return 0;
    }
    deleteFilesIn(session.backupFolder);
    // The Snapshot folder is emptied and then removed with rmdir, which only removes an empty
    // folder. Hidden files or subfolders therefore keep it.
    const std::string snapshot = session.backupFolder + "/Snapshot";
    deleteFilesIn(snapshot);
    ::rmdir(snapshot.c_str());
    return 0;
}

void removeFailedBackup(DeviceSession& session, const std::string& root)
{
    // A plain identifier means root/udid cannot reach outside root.
    if (root.empty() || !isPlainDeviceIdentifier(session.udid)) {
        return;
    }
    // The identifier is a plain name, so the device folder is a direct child of root; a link
    // there is removed itself, never what it points to.
    const std::filesystem::path deviceFolder = std::filesystem::path(root) / session.udid;
    std::error_code error;
    // symlink_status does not follow a link. Any error, including a missing folder, ends the call
    // quietly.
    const auto status = std::filesystem::symlink_status(deviceFolder, error);
    if (error) {
        return;
    }
    // Only a real folder is removed with its contents; a link or a file is removed by itself.
    if (std::filesystem::is_directory(status)) {
        std::filesystem::remove_all(deviceFolder, error);
    } else {
        std::filesystem::remove(deviceFolder, error);
    }
}

} // namespace lumidex
