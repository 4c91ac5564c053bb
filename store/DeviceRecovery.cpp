// A device scan: a fresh full backup of the device into the temp backup root, then the scan
// steps of a local backup over that folder. The backup takes the first fifth of the progress
// scale, reading the fresh backup the rest.
#include "store/DeviceRecovery.h"

#include "device/DeviceBackup.h"
#include "platform/ResultCodes.h"
#include "store/BackupReader.h"

#include <algorithm>

namespace lumidex {

namespace {

constexpr std::int32_t backupShare = 20;

} // namespace

CDeviceRecovery::CDeviceRecovery(DeviceSession& session)
    : m_session(session)
{ }

CDeviceRecovery::~CDeviceRecovery()
{
    // The fresh backup holds the person's data in the clear: it goes with the source. The
    // session may have moved on to another device since.
    if (!m_tempRoot.empty()) {
        DeviceSession backedUp;
        backedUp.udid = m_udid;
        removeFailedBackup(backedUp, m_tempRoot);
    }
}

std::int32_t CDeviceRecovery::attach(BackupReader* reader)
{
    m_reader = reader;
    return m_backup.attach(reader);
}

std::int32_t CDeviceRecovery::setProgressCallback(ProgressCallback callback)
{
    m_progress = std::move(callback);
    return m_backup.setProgressCallback([this](std::int32_t value) {
        const std::int32_t mapped = backupShare + std::clamp(value, 0, 100) * (100 - backupShare) / 100;
        return m_progress ? m_progress(mapped) : 0;
    });
}

std::int32_t CDeviceRecovery::open(const std::string& password)
{
    const auto report = [this](std::int32_t value) { return m_progress ? m_progress(value) : 0; };
    if (const std::int32_t answer = report(1); answer != 0) {
        return answer;
    }
    if (m_reader == nullptr || m_session.device == nullptr || m_session.udid.empty()) {
        return result::Missing;
    }
    m_tempRoot = m_reader->chooseTempBackupRoot();
    m_udid = m_session.udid;
    if (m_session.willEncrypt) {
        // Turned off for the backup; runBackup turns it on again whatever the backup's outcome.
        if (password.empty()) {
            return result::WrongPassword;
        }
        const std::int32_t disabled = disableBackupEncryption(m_session, password);
        if (disabled != 0) {
            // Only the device's own answer refuses the password; a stop or a lost link is not that.
            if (report(1) == result::Stopped) {
                return result::Stopped;
            }
            return disabled == deviceResult::Failed ? result::DeviceBackupFailed : result::WrongPassword;
        }
    }
    // An earlier backup in the same place would make the device send only what changed.
    removeFailedBackup(m_session, m_tempRoot);

    m_session.mode = backupIntoFolderMode;
    m_session.progressShare = backupShare;
    m_session.progressCallback = [report](std::int32_t value) { return report(std::max(value, 1)); };
    const std::int32_t backedUp = runBackup(m_session, m_tempRoot, password);
    m_session.progressCallback = nullptr;
    if (backedUp != 0) {
        // A stop asked by the user is a stop; a device that went away or cancelled is a failure.
        if (backedUp == result::Stopped || report(1) == result::Stopped) {
            return result::Stopped;
        }
        return backedUp == result::DeviceBackupStopped ? result::DeviceBackupFailed : backedUp;
    }

    BackupSummary summary;
    m_deviceFolder = m_session.backupFolder;
    if (m_reader->readBackupSummary(summary, m_deviceFolder) != 0) {
        return result::DeviceBackupFailed;
    }
    m_reader->setCurrentBackup(summary);
    if (const std::int32_t answer = report(backupShare); answer != 0) {
        return answer;
    }
    return m_backup.open({});
}

std::int32_t CDeviceRecovery::scanMessages(ConversationMap& conversations)
{
    return m_backup.scanMessages(conversations);
}

std::int32_t CDeviceRecovery::scanMessageAttachments(std::vector<AttachmentItem>& attachments)
{
    return m_backup.scanMessageAttachments(attachments);
}

std::int32_t CDeviceRecovery::scanContacts(std::vector<ContactRecord>& contacts)
{
    return m_backup.scanContacts(contacts);
}

std::int32_t CDeviceRecovery::scanNotes(std::vector<NoteRecord>& notes)
{
    return m_backup.scanNotes(notes);
}

std::int32_t CDeviceRecovery::scanCallHistory(std::vector<CallRecord>& calls)
{
    return m_backup.scanCallHistory(calls);
}

std::int32_t CDeviceRecovery::scanCameraRollAndPhotoStream(std::vector<MediaFileItem>& cameraRoll,
                                                           std::vector<MediaFileItem>& photoStream)
{
    return m_backup.scanCameraRollAndPhotoStream(cameraRoll, photoStream);
}

std::int32_t CDeviceRecovery::getWhatsAppAttachments(std::vector<MediaFileItem>& attachments)
{
    return m_backup.getWhatsAppAttachments(attachments);
}

std::int32_t CDeviceRecovery::scanAppFiles(std::vector<AppFileItem>& appFiles)
{
    return m_backup.scanAppFiles(appFiles);
}

std::int32_t CDeviceRecovery::scanWhatsAppChats(WhatsAppChatMap& chats)
{
    return m_backup.scanWhatsAppChats(chats);
}

std::int32_t CDeviceRecovery::scanVoicemails(std::vector<VoicemailRecord>& voicemails)
{
    return m_backup.scanVoicemails(voicemails);
}

std::int32_t CDeviceRecovery::scanReminders(std::vector<ReminderRecord>& reminders)
{
    return m_backup.scanReminders(reminders);
}

std::int32_t CDeviceRecovery::scanCalendar(std::vector<CalendarEventRecord>& events)
{
    return m_backup.scanCalendar(events);
}

std::int32_t CDeviceRecovery::scanVoiceMemos(std::vector<VoiceMemoRecord>& memos)
{
    return m_backup.scanVoiceMemos(memos);
}

std::int32_t CDeviceRecovery::scanSafari(std::vector<SafariBookmarkRecord>& bookmarks,
                                         std::vector<SafariHistoryRecord>& history)
{
    return m_backup.scanSafari(bookmarks, history);
}

std::int32_t CDeviceRecovery::getAppDocuments(std::vector<AppFileItem>& documents)
{
    return m_backup.getAppDocuments(documents);
}

std::int32_t CDeviceRecovery::preparePreviewCopy(const std::string& source, std::string& previewPath,
                                                 const ProgressCallback& progress)
{
    return m_backup.preparePreviewCopy(source, previewPath, progress);
}

std::int32_t CDeviceRecovery::copyFile(const std::string& source, const std::string& destination,
                                       const CopyProgressCallback& progress)
{
    return m_backup.copyFile(source, destination, progress);
}

std::int32_t CDeviceRecovery::copyMessagesDatabase(const std::string& destination)
{
    return m_backup.copyMessagesDatabase(destination);
}

std::int32_t CDeviceRecovery::copyContactsDatabase(const std::string& destination)
{
    return m_backup.copyContactsDatabase(destination);
}

std::int32_t CDeviceRecovery::readContactCards(const std::unordered_set<std::int64_t>& personIds,
                                               const ContactCardSink& onCard)
{
    return m_backup.readContactCards(personIds, onCard);
}

} // namespace lumidex
