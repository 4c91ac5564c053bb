// The full backup of the connected device into a folder: the summary file, the backup request
// and the loop of device-link messages through which the device sends its files; and the
// password changes that turn the device's backup encryption off for the backup and on again.
#pragma once

#include "device/DeviceSession.h"
#include "device/EncryptionNote.h"
#include "device/SilenceWatch.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace lumidex {

// The device's overall progress of the running loop, 0 to 100.
std::atomic<double>& overallProgress();

// The device's new overall progress: a reported value above 0 that is less than 99 ahead of the
// current one; anything else keeps the current value.
double followedProgress(double current, double reported);
// The caller's part of the progress: the whole part of share x overall / 100.
std::int32_t progressForShare(std::int32_t share, double overall);

// Backs the device up below `folder` (created with its parents). The caller sets mode,
// progressCallback and progressShare first. When the device encrypts its backups, encryption
// is turned off with `password` for the backup and on again afterwards, whatever the outcome.
std::int32_t runBackup(DeviceSession& session, const std::string& folder, const std::string& password);

// ChangePassword without a new password: the device stops encrypting its backups.
std::int32_t disableBackupEncryption(DeviceSession& session, const std::string& password);
// ChangePassword with `password` as the new one: the device encrypts its backups again.
std::int32_t enableBackupEncryption(DeviceSession& session, const std::string& password);

std::int32_t startBackup(DeviceSession& session, const std::string& root);
// Runs until the device ends the operation; `root` may be empty (a password change).
std::int32_t runMessageLoop(mobilebackup2_client_t client, const std::string& root, DeviceSession& session);
std::int32_t clearBackupFolder(DeviceSession& session);

// Removes the temp backup root's device folder after a failed or stopped backup, never
// anything outside `root`.
void removeFailedBackup(DeviceSession& session, const std::string& root);

} // namespace lumidex
