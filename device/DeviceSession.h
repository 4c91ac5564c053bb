// The one connection to a USB device that the program holds: found through the device
// multiplexer, opened with the lockdown handshake, with its notification, file and backup
// services, and the few values the program shows (name, class, version, backup encryption).
#pragma once

#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <libimobiledevice/mobilebackup2.h>
#include <libimobiledevice/notification_proxy.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace lumidex {

// Reports the backup's share of progress; a non-zero answer stops the backup with that value.
using DeviceProgressCallback = std::function<std::int32_t(std::int32_t progress)>;

// Result codes of the session operations besides 0 and the library's own codes.
namespace deviceResult {
constexpr std::int32_t NotAvailable = 87; // no connection, a missing argument, or a cached answer
constexpr std::int32_t Failed = -1;       // a failure without a library code; also a stopped backup
} // namespace deviceResult

// Back up into a folder: the only backup mode.
constexpr std::uint32_t backupIntoFolderMode = 8;

struct DeviceSession
{
    bool willEncrypt = true;
    idevice_t device = nullptr;
    std::uint32_t mode = 0;
    afc_client_t fileService = nullptr;
    std::uint64_t lockFile = 0;
    mobilebackup2_client_t backupService = nullptr;
    lockdownd_client_t lockdown = nullptr;
    np_client_t notifications = nullptr;
    std::string udid;
    std::string backupFolder;
    DeviceProgressCallback progressCallback;
    std::int32_t progressShare = 0;
    std::string errorDescription;
    // False while a backup or a password change runs; the device watch waits on it.
    std::atomic<bool> idle {true};
    std::string productVersion;
    std::string deviceName;
    std::string deviceClass;
    bool atLeastVersion10 = false;
    // Set by a backup that turned the device's backup encryption off and could not turn it
    // on again; the window tells the user.
    bool encryptionLeftOff = false;
    // Set by disableBackupEncryption: runBackup turns encryption on again with the same password.
    bool encryptionToRestore = false;
    // The program's work folder, where a note names each device whose backup encryption this
    // program turned off and has not yet turned on again (device/EncryptionNote.h).
    std::string workFolder;
};

// The process-wide session, created on first use; at exit it is disconnected.
DeviceSession& deviceSession();

// Whether the device multiplexer (usbmuxd) can be reached.
bool isSupportSoftwareInstalled();
// Whether the multiplexer lists a device that can be opened.
bool isDevicePresent();

// Connects the first device the multiplexer lists, or the one named `udid` when given.
std::int32_t connectDevice(DeviceSession& session, bool& willEncryptOut, const std::string& udid = {});
std::int32_t disconnectDevice(DeviceSession& session);

// Cache first (result 87 with the cached text), else read from the device (result 0).
std::int32_t getDeviceName(DeviceSession& session, std::string& out);
std::int32_t getProductVersion(DeviceSession& session, std::string& out);
std::int32_t getDeviceClass(DeviceSession& session, std::string& out);

// Posts a notification through a short lockdown and notification-proxy session of its own.
void postNotification(idevice_t device, const char* name);

// Unlocks and closes the sync lock when it is held, and tells the device the sync is over.
void releaseDeviceSyncLock(DeviceSession& session);

// Closes the backup service and opens it again on the same lockdown session: after a backup
// that ended half-way the device is back at the start of a conversation.
std::int32_t reopenBackupService(DeviceSession& session);

} // namespace lumidex
