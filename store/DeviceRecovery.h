// The data source of a connected device: open backs the device up into the temp backup root
// (device/DeviceBackup.h) and then reads that fresh backup exactly as a backup on disk is read,
// so a device shows the same categories as its backup would. The fresh backup is removed when
// the source goes (the next scan, or the end of the program).
#pragma once

#include "device/DeviceSession.h"
#include "store/LocalBackupRecovery.h"
#include "store/RecoveryParse.h"

#include <string>

namespace lumidex {

class CDeviceRecovery : public IPhoneRecoveryParse
{
public:
    // The session must be connected (connectDevice) when open runs.
    explicit CDeviceRecovery(DeviceSession& session);
    ~CDeviceRecovery() override;
    CDeviceRecovery(const CDeviceRecovery&) = delete;
    CDeviceRecovery& operator=(const CDeviceRecovery&) = delete;

    // The reader gives the temp backup root and becomes the reader of the fresh backup.
    std::int32_t attach(BackupReader* reader) override;
    std::int32_t setProgressCallback(ProgressCallback callback) override;
    bool isLocalSource() const override { return false; }
    // Backs the device up (turning its backup encryption off with `password` for the backup
    // and on again after it), then opens the fresh backup. A password the device refuses gives
    // the wrong-password result; a stopped backup gives 2.
    std::int32_t open(const std::string& password) override;
    std::int32_t scanMessages(ConversationMap& conversations) override;
    std::int32_t scanMessageAttachments(std::vector<AttachmentItem>& attachments) override;
    std::int32_t scanContacts(std::vector<ContactRecord>& contacts) override;
    std::int32_t scanNotes(std::vector<NoteRecord>& notes) override;
    std::int32_t scanCallHistory(std::vector<CallRecord>& calls) override;
    std::int32_t scanCameraRollAndPhotoStream(std::vector<MediaFileItem>& cameraRoll,
                                              std::vector<MediaFileItem>& photoStream) override;
    std::int32_t getWhatsAppAttachments(std::vector<MediaFileItem>& attachments) override;
    std::int32_t scanAppFiles(std::vector<AppFileItem>& appFiles) override;
    std::int32_t scanWhatsAppChats(WhatsAppChatMap& chats) override;
    std::int32_t scanVoicemails(std::vector<VoicemailRecord>& voicemails) override;
    std::int32_t scanReminders(std::vector<ReminderRecord>& reminders) override;
    std::int32_t scanCalendar(std::vector<CalendarEventRecord>& events) override;
    std::int32_t scanVoiceMemos(std::vector<VoiceMemoRecord>& memos) override;
    std::int32_t scanSafari(std::vector<SafariBookmarkRecord>& bookmarks,
                            std::vector<SafariHistoryRecord>& history) override;
    std::int32_t getAppDocuments(std::vector<AppFileItem>& documents) override;
    std::int32_t preparePreviewCopy(const std::string& source, std::string& previewPath,
                                    const ProgressCallback& progress) override;
    std::int32_t copyFile(const std::string& source, const std::string& destination,
                          const CopyProgressCallback& progress) override;
    std::int32_t copyMessagesDatabase(const std::string& destination) override;
    std::int32_t copyContactsDatabase(const std::string& destination) override;
    std::int32_t readContactCards(const std::unordered_set<std::int64_t>& personIds,
                                  const ContactCardSink& onCard) override;
    bool manifestDamaged() const override { return m_backup.manifestDamaged(); }
    std::vector<DatabaseReading> databaseReadings() const override { return m_backup.databaseReadings(); }
    std::int64_t unrecoveredDeletedMessages() const override { return m_backup.unrecoveredDeletedMessages(); }
    std::int64_t recoveredDeletedMessages() const override { return m_backup.recoveredDeletedMessages(); }

    // The folder of the fresh backup (temp backup root + "/" + udid); empty before open.
    const std::string& deviceFolder() const { return m_deviceFolder; }

private:
    DeviceSession& m_session;
    BackupReader* m_reader = nullptr;
    ProgressCallback m_progress;
    std::string m_tempRoot;
    std::string m_udid;
    std::string m_deviceFolder;
    // Reads the fresh backup; its progress is mapped onto the part of the scale after the backup.
    CLocalBuckupRecovery m_backup;
};

} // namespace lumidex
