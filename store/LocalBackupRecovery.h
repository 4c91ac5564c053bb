// The data source of a backup already on disk: it reads the backup folder of the reader's
// current summary (or its decrypted copy) with the manifest, the category rules and the
// record readers, and reports progress by fixed step weights.
#pragma once

#include "records/CategoryLocations.h"
#include "store/AttachmentOwners.h"
#include "store/CategoryFiles.h"
#include "store/DatabaseWithLog.h"
#include "store/ManifestFileIds.h"
#include "store/RecoveryParse.h"
#include "store/StoredFiles.h"
#include "store/WellKnownDatabases.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex {

class CLocalBuckupRecovery : public IPhoneRecoveryParse
{
public:
    std::int32_t attach(BackupReader* reader) override;
    std::int32_t setProgressCallback(ProgressCallback callback) override;
    bool isLocalSource() const override { return true; }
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
    bool manifestDamaged() const override { return m_manifestDamaged; }
    std::vector<DatabaseReading> databaseReadings() const override { return m_readings; }
    std::int64_t unrecoveredDeletedMessages() const override { return m_unrecoveredDeletedMessages; }
    std::int64_t recoveredDeletedMessages() const override { return m_recoveredDeletedMessages; }

    // The progress reached so far (0 to 100) and the points of one scan step.
    std::int32_t progressDone() const { return m_progressDone; }
    std::int32_t stepWeight() const { return m_stepWeight; }
    // The files of the backup folder (then of the decrypted copy) listed by open.
    const std::vector<std::string>& fileList() const { return m_fileList; }
    // Why the decryption of an encrypted backup failed, in words for the user; empty when it
    // did not fail (a wrong password and a stop are no failures of it).
    const std::string& decryptionFailure() const { return m_decryptionFailure; }

private:
    std::int32_t report(std::int32_t progress) const;
    // Adds `points` to the progress and reports it; returns the callback's answer.
    std::int32_t advance(std::int32_t points);
    // Reports progress during a walk: weight x index x factor / total on top of what is done.
    std::int32_t reportWalk(std::size_t index, std::size_t total, std::int32_t factor) const;
    StoredFiles storedFiles() const;
    // A byte copy of a well-known database into a new file; 0 or the system's code.
    std::int32_t copyDatabase(WellKnownDatabase database, const std::string& destination) const;
    // Keeps how reading a well-known database ended, when the backup holds it.
    void noteReading(ItemKind kind, const StoredFiles& files, WellKnownDatabase database,
                     std::int32_t result);
    // The database as the readers open it: with its write-ahead log when the manifest names one
    // (store/DatabaseWithLog.h). A log that cannot be read with it is kept as an unread file.
    DatabaseWithLog withLog(const std::string& databasePath, std::string_view domainPath) const;
    DatabaseWithLog withLog(const StoredFiles& files, WellKnownDatabase database) const;
    void noteLogReading(ItemKind kind, std::string_view fileName, const DatabaseWithLog& database);
    // Reads the database that the manifest names at `location` (or by `entry`), with its log, and
    // keeps how the reading ended, unless another category owns the database and keeps it (a
    // database two categories read is listed once); nothing when the manifest does not name it or
    // the backup lacks its stored file.
    using DatabaseRead = std::function<std::int32_t(const std::string& path)>;
    enum class ReadingOwner
    {
        ThisCategory,
        AnotherCategory
    };
    std::optional<std::int32_t> readCategoryDatabase(ItemKind kind, const BackupLocation& location,
                                                     const DatabaseRead& read,
                                                     ReadingOwner owner = ReadingOwner::ThisCategory);
    std::optional<std::int32_t> readCategoryDatabase(ItemKind kind, const ManifestEntry& entry,
                                                     const BackupLocation& location, const DatabaseRead& read,
                                                     ReadingOwner owner = ReadingOwner::ThisCategory);
    // The stored file of `name` in the folder; empty when the manifest names none or the backup
    // lacks it.
    std::string storedFileOf(const ManifestFolder& folder, std::string_view name) const;
    // The manifest's entries by file id, built at their first use after the manifest was loaded.
    const ManifestFileIds& manifestFileIds() const;
    // Reports the progress reached at the end of a step that adds no points; returns `read`, or
    // the callback's answer when it asks to stop.
    std::int32_t endStep(std::int32_t read);

    BackupReader* m_reader = nullptr;
    mutable std::optional<ManifestFileIds> m_manifestFileIds;
    ProgressCallback m_progress;
    std::int32_t m_progressDone = 0;
    std::int32_t m_stepWeight = 11;
    bool m_decrypted = false;
    bool m_manifestDamaged = false;
    std::vector<std::string> m_fileList;
    std::vector<DatabaseReading> m_readings;
    std::int64_t m_unrecoveredDeletedMessages = 0;
    std::int64_t m_recoveredDeletedMessages = 0;
    // Read by scanMessages, given to their files by scanMessageAttachments.
    AttachmentDates m_datesOfAttachmentsWithoutMessage;
    std::string m_decryptionFailure;
    // Collected by the app-files walk, handed out by getWhatsAppAttachments and getAppDocuments.
    std::vector<MediaFileItem> m_whatsAppAttachments;
    std::vector<AppFileItem> m_appDocuments;
};

} // namespace lumidex
