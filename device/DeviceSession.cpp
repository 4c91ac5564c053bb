// The device session: finding the device through the multiplexer, the lockdown handshake, the
// notification, file and backup services with the sync lock, and the cached device values.
#include "device/DeviceSession.h"

#include "device/DeviceBackup.h"
#include "device/DeviceDiagnostics.h"
#include "device/LockdownValues.h"
#include "device/QuitRequests.h"
#include "platform/DeviceMultiplexer.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace lumidex {

namespace {

// The label that lockdown records for each handshake; postNotification uses the same one for its
// short sessions.
constexpr const char* handshakeLabel = "idevicebackup2";
// The device file whose exclusive lock marks a sync in progress; takeSyncLock opens it read-write
// and locks it.
constexpr const char* syncLockPath = "/com.apple.itunes.lock_sync";
// Together with lockRetryWait this allows 50 tries two seconds apart, so up to about 100 seconds
// of waiting while the lock is busy.
constexpr int lockAttempts = 50;
constexpr auto lockRetryWait = std::chrono::milliseconds(2000);

// The null entry ends the list for np_observe_notifications. Only the cancel request has an effect
// in onDeviceNotification; the other names reach it and are ignored.
const char* observedNotifications[] = {
    "com.apple.itunes-client.syncCancelRequest", "com.apple.itunes-client.syncSuspendRequest",
    "com.apple.itunes-client.syncResumeRequest", "com.apple.mobile.lockdown.host_attached",
    "com.apple.mobile.lockdown.host_detached",   nullptr};

// Runs on the library's notification thread: only the atomic stop counter is touched.
void onDeviceNotification(const char* name, void*)
{
    if (name && std::string_view(name) == "com.apple.itunes-client.syncCancelRequest") {
        ++quitRequests();
    }
}

// The leading decimal number of a version text: blanks and a sign, then digits; none gives 0.
long leadingNumber(const std::string& text)
{
    // Only the first number counts: "10.3" gives 10, "9.3.5" gives 9, and text without digits
    // gives 0.
    return std::strtol(text.c_str(), nullptr, 10);
}

// Cache first; else the key from the whole lockdown dictionary.
std::int32_t readCachedValue(DeviceSession& session, std::string& cache, const char* key, std::string& out)
{
    // A cache hit answers NotAvailable, not 0, with the cached text in out. To force a fresh read
    // the cache must be cleared first, as connectDevice does.
    if (!cache.empty()) {
        out = cache;
        return deviceResult::NotAvailable;
    }
    // With no lockdown client and an empty cache nothing can answer, and out is left untouched.
    if (!session.lockdown) {
        return deviceResult::NotAvailable;
    }
    plist_t values = lockdownDictionary(session.lockdown, nullptr);
    if (!values) {
        return deviceResult::Failed;
    }
    // A missing, non-text or oversized value becomes an empty string but still returns 0. Nothing
    // is stored in the cache here; connectDevice fills it by passing the cache field itself as
    // out.
    out = boundedText(plist_dict_get_item(values, key)).value_or("");
    plist_free(values);
    return 0;
}

void releaseSyncLock(DeviceSession& session)
{
    // lockFile 0 means no lock file is open, so a repeated call, or a session that never took the
    // lock, does nothing.
    if (session.lockFile == 0) {
        return;
    }
    // Both the unlock and the close need the file service, which is why disconnectDevice calls
    // this before it frees that service.
    if (session.fileService) {
        afc_file_lock(session.fileService, session.lockFile, AFC_LOCK_UN);
        afc_file_close(session.fileService, session.lockFile);
    }
    session.lockFile = 0;
    if (session.device) {
        // The notice goes over a lockdown session of its own, so it still reaches the device after
        // session.lockdown was freed.
        postNotification(session.device, "com.apple.itunes-mobdev.syncDidFinish");
    }
}

std::int32_t startNotifications(DeviceSession& session)
{
    lockdownd_service_descriptor_t service = nullptr;
    // The notification proxy is required: any failure here makes connectDevice return Failed.
    const lockdownd_error_t started = lockdownd_start_service(session.lockdown, NP_SERVICE_NAME, &service);
    if (started != LOCKDOWN_E_SUCCESS || !service || service->port == 0) {
        deviceDiagnostic("lockdownd_start_service afc falied %d\n", started);
        lockdownd_service_descriptor_free(service);
        return deviceResult::Failed;
    }
    const np_error_t opened = np_client_new(session.device, service, &session.notifications);
    lockdownd_service_descriptor_free(service);
    if (opened != NP_E_SUCCESS) {
        session.notifications = nullptr;
        return deviceResult::Failed;
    }
    np_set_notify_callback(session.notifications, onDeviceNotification, nullptr);
    np_observe_notifications(session.notifications, observedNotifications);
    return 0;
}

void startFileService(DeviceSession& session)
{
    lockdownd_service_descriptor_t service = nullptr;
    // The file service is optional: when it cannot start, fileService stays null and takeSyncLock
    // goes on without a lock.
    if (lockdownd_start_service(session.lockdown, AFC_SERVICE_NAME, &service) == LOCKDOWN_E_SUCCESS &&
        service && service->port != 0 &&
        afc_client_new(session.device, service, &session.fileService) != AFC_E_SUCCESS) {
        session.fileService = nullptr;
    }
    lockdownd_service_descriptor_free(service);
}

// Takes the sync lock as iTunes does; when it stays busy the backup goes on without it.
std::int32_t takeSyncLock(DeviceSession& session)
{
    // syncWillStart is posted even when no lock file can then be opened.
    postNotification(session.device, "com.apple.itunes-mobdev.syncWillStart");
    if (!session.fileService ||
        afc_file_open(session.fileService, syncLockPath, AFC_FOPEN_RW, &session.lockFile) != AFC_E_SUCCESS) {
        session.lockFile = 0;
    }
    // Without a lock file the backup proceeds unlocked and 0 is returned.
    if (session.lockFile == 0) {
        return 0;
    }
    postNotification(session.device, "com.apple.itunes-mobdev.syncLockRequest");
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        const afc_error_t locked = afc_file_lock(session.fileService, session.lockFile, AFC_LOCK_EX);
        if (locked == AFC_E_SUCCESS) {
            postNotification(session.device, "com.apple.itunes-mobdev.syncDidStart");
            return 0;
        }
        // Any error other than would-block is final: the file is closed and the library's code is
        // returned, which connectDevice passes on.
        if (locked != AFC_E_OP_WOULD_BLOCK) {
            afc_file_close(session.fileService, session.lockFile);
            session.lockFile = 0;
            return locked;
        }
        std::this_thread::sleep_for(lockRetryWait);
    }
    // After every try is used up, the file stays open but unlocked and 0 is returned;
    // releaseSyncLock closes it later.
    return 0;
}

// Step 5 and the first half of step 6: the backup service and its protocol version.
std::int32_t startBackupService(DeviceSession& session)
{
    lockdownd_service_descriptor_t service = nullptr;
    // The start with the escrow bag is tried first. On any failure the plain start is tried, and
    // only its code counts.
    lockdownd_error_t started =
        lockdownd_start_service_with_escrow_bag(session.lockdown, MOBILEBACKUP2_SERVICE_NAME, &service);
    if (started != LOCKDOWN_E_SUCCESS) {
        lockdownd_service_descriptor_free(service);
        service = nullptr;
        started = lockdownd_start_service(session.lockdown, MOBILEBACKUP2_SERVICE_NAME, &service);
        if (started != LOCKDOWN_E_SUCCESS) {
            lockdownd_service_descriptor_free(service);
            return started;
        }
    }
    // A missing descriptor or port 0 returns 0 with backupService still null. connectDevice then
    // skips the lock, and reopenBackupService reports Failed.
    if (!service || service->port == 0) {
        lockdownd_service_descriptor_free(service);
        return 0;
    }
    const mobilebackup2_error_t opened =
        mobilebackup2_client_new(session.device, service, &session.backupService);
    lockdownd_service_descriptor_free(service);
    if (opened != MOBILEBACKUP2_E_SUCCESS) {
        session.backupService = nullptr;
        return opened;
    }
    // Offers protocol versions 2.0 and 2.1. The version the device picks is not kept; only the
    // exchange's result code is returned.
    double versions[] = {2.0, 2.1};
    double remoteVersion = 0.0;
    return mobilebackup2_version_exchange(session.backupService, versions, 2, &remoteVersion);
}

void readWillEncrypt(DeviceSession& session, bool& willEncryptOut)
{
    // A missing or non-boolean WillEncrypt counts as not encrypting.
    session.willEncrypt = willEncryptValue(session.lockdown).value_or(false);
    willEncryptOut = session.willEncrypt;
}

} // namespace

DeviceSession& deviceSession()
{
    // A function-local static: it is built on the first call, and at normal exit its destructor
    // disconnects the device before clearing the backup folder.
    static struct Holder
    {
        DeviceSession session;
        ~Holder()
        {
            disconnectDevice(session);
            clearBackupFolder(session);
        }
    } holder;
    return holder.session;
}

bool isSupportSoftwareInstalled()
{
    return platform::isMultiplexerReachable();
}

bool isDevicePresent()
{
    idevice_t device = nullptr;
    // The first listed device is opened only to prove that one can be opened, then freed at once.
    if (idevice_new(&device, nullptr) != IDEVICE_E_SUCCESS) {
        return false;
    }
    idevice_free(device);
    return true;
}

std::int32_t connectDevice(DeviceSession& session, bool& willEncryptOut, const std::string& udid)
{
    // What a failed earlier attempt kept open is closed, not overwritten.
    disconnectDevice(session);
    // An empty udid lets the library take the first device the multiplexer lists.
    if (idevice_new(&session.device, udid.empty() ? nullptr : udid.c_str()) != IDEVICE_E_SUCCESS) {
        session.device = nullptr;
        return deviceResult::Failed;
    }
    char* listedUdid = nullptr;
    // The identifier is read back from the opened device, so session.udid is filled even when no
    // udid was passed.
    idevice_get_udid(session.device, &listedUdid);
    session.udid = listedUdid ? listedUdid : "";
    std::free(listedUdid);

    // Each later service is started through this lockdown client. A failure at any step returns
    // with what was already opened still held until the next disconnect.
    const lockdownd_error_t handshake =
        lockdownd_client_new_with_handshake(session.device, &session.lockdown, handshakeLabel);
    if (handshake != LOCKDOWN_E_SUCCESS) {
        session.lockdown = nullptr;
        return handshake;
    }
    if (const std::int32_t result = startNotifications(session); result != 0) {
        return result;
    }
    startFileService(session);
    if (const std::int32_t result = startBackupService(session); result != 0) {
        return result;
    }
    // The sync lock and WillEncrypt are taken only when the backup service actually opened;
    // otherwise willEncryptOut is left as it was.
    if (session.backupService) {
        if (const std::int32_t result = takeSyncLock(session); result != 0) {
            return result;
        }
        readWillEncrypt(session, willEncryptOut);
    }
    // A new connection may be another device: its values replace the cached ones.
    session.productVersion.clear();
    session.deviceName.clear();
    session.deviceClass.clear();
    session.atLeastVersion10 = false;
    // With the caches just cleared, each getter reads from the device, and getProductVersion also
    // sets atLeastVersion10.
    getProductVersion(session, session.productVersion);
    getDeviceName(session, session.deviceName);
    getDeviceClass(session, session.deviceClass);
    return 0;
}

std::int32_t disconnectDevice(DeviceSession& session)
{
    // The notification thread is stopped first so that nothing calls in while the rest goes.
    if (session.notifications) {
        np_client_free(session.notifications);
        session.notifications = nullptr;
    }
    if (session.lockdown) {
        lockdownd_client_free(session.lockdown);
        session.lockdown = nullptr;
    }
    // The lock is released after lockdown is freed but before the file service and device, which
    // its unlock and notification still need.
    releaseSyncLock(session);
    if (session.backupService) {
        mobilebackup2_client_free(session.backupService);
        session.backupService = nullptr;
    }
    if (session.fileService) {
        afc_client_free(session.fileService);
        session.fileService = nullptr;
    }
    if (session.device) {
        idevice_free(session.device);
        session.device = nullptr;
    }
    return 0;
}

std::int32_t getDeviceName(DeviceSession& session, std::string& out)
{
    return readCachedValue(session, session.deviceName, "DeviceName", out);
}

std::int32_t getProductVersion(DeviceSession& session, std::string& out)
{
    const std::int32_t result = readCachedValue(session, session.productVersion, "ProductVersion", out);
    if (result == 0) {
        // Set only on a fresh read: "10.3" makes it true and "9.3.5" makes it false. On a cache
        // hit (87) the flag keeps its earlier value.
        session.atLeastVersion10 = leadingNumber(out) > 9;
    }
    return result;
}

std::int32_t getDeviceClass(DeviceSession& session, std::string& out)
{
    return readCachedValue(session, session.deviceClass, "DeviceClass", out);
}

void postNotification(idevice_t device, const char* name)
{
    lockdownd_client_t lockdown = nullptr;
    // A null device posts nothing. A failed handshake or service start drops the notification,
    // with at most a diagnostic line.
    if (!device ||
        lockdownd_client_new_with_handshake(device, &lockdown, handshakeLabel) != LOCKDOWN_E_SUCCESS) {
        return;
    }
    lockdownd_service_descriptor_t service = nullptr;
    if (lockdownd_start_service(lockdown, NP_SERVICE_NAME, &service) != LOCKDOWN_E_SUCCESS || !service ||
        service->port == 0) {
        deviceDiagnostic("Could not start %s\n", NP_SERVICE_NAME);
    } else {
        np_client_t notifications = nullptr;
        if (np_client_new(device, service, &notifications) == NP_E_SUCCESS) {
            np_post_notification(notifications, name);
            np_client_free(notifications);
        }
    }
    lockdownd_service_descriptor_free(service);
    lockdownd_client_free(lockdown);
}

void releaseDeviceSyncLock(DeviceSession& session)
{
    releaseSyncLock(session);
}

std::int32_t reopenBackupService(DeviceSession& session)
{
    // The old client is freed before any check, so a NotAvailable result leaves the session
    // without a backup service.
    if (session.backupService) {
        mobilebackup2_client_free(session.backupService);
        session.backupService = nullptr;
    }
    if (!session.device || !session.lockdown) {
        return deviceResult::NotAvailable;
    }
    const std::int32_t result = startBackupService(session);
    // A start that returned 0 without a client (no port) becomes Failed, so 0 here always means a
    // backup client is open.
    return result == 0 && !session.backupService ? deviceResult::Failed : result;
}

} // namespace lumidex
