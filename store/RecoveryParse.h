// The data-source interface that the scan, the preview and the recover run drive: open a
// backup, run one scan step per category, and copy what the user recovers. Two sources
// implement it: the local backup on disk and the connected device.
#pragma once

#include "platform/ResultCodes.h"
#include "records/CategoryRecords.h"
#include "records/ContactCards.h"
#include "records/Progress.h"
#include "records/Records.h"
#include "records/WhatsAppRecords.h"
#include "store/ItemKind.h"
#include "store/MediaItems.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace lumidex {

class BackupReader;

// A database that a scan step read: the category it fills, its stored file as the backup names
// it (domain, "/", path: "HomeDomain/Library/SMS/sms.db"), and the reader's result.
struct DatabaseReading
{
    ItemKind kind = ItemKind::Messages;
    std::string file;
    std::int32_t result = 0;
};

// Calling order: attach, setProgressCallback, then on one worker thread open and the scan
// steps; the copy operations only after the scan has finished. Every operation returns a
// result code: 0, 2 when the progress callback asked to stop, -110 for a wrong backup password,
// 87 for something missing, or a reader's code.
class IPhoneRecoveryParse
{
public:
    virtual ~IPhoneRecoveryParse() = default;

    virtual std::int32_t attach(BackupReader* reader) = 0;
    virtual std::int32_t setProgressCallback(ProgressCallback callback) = 0;
    virtual bool isLocalSource() const = 0;
    virtual std::int32_t open(const std::string& password) = 0;
    virtual std::int32_t scanMessages(ConversationMap& conversations) = 0;
    virtual std::int32_t scanMessageAttachments(std::vector<AttachmentItem>& attachments) = 0;
    virtual std::int32_t scanContacts(std::vector<ContactRecord>& contacts) = 0;
    virtual std::int32_t scanNotes(std::vector<NoteRecord>& notes) = 0;
    virtual std::int32_t scanCallHistory(std::vector<CallRecord>& calls) = 0;
    virtual std::int32_t scanCameraRollAndPhotoStream(std::vector<MediaFileItem>& cameraRoll,
                                                      std::vector<MediaFileItem>& photoStream) = 0;
    virtual std::int32_t getWhatsAppAttachments(std::vector<MediaFileItem>& attachments) = 0;
    virtual std::int32_t scanAppFiles(std::vector<AppFileItem>& appFiles) = 0;
    virtual std::int32_t scanWhatsAppChats(WhatsAppChatMap& chats) = 0;
    // Each record's audioPath is the stored file the manifest names for it; empty when the
    // backup holds none.
    virtual std::int32_t scanVoicemails(std::vector<VoicemailRecord>& voicemails) = 0;
    virtual std::int32_t scanReminders(std::vector<ReminderRecord>& reminders) = 0;
    virtual std::int32_t scanCalendar(std::vector<CalendarEventRecord>& events) = 0;
    virtual std::int32_t scanVoiceMemos(std::vector<VoiceMemoRecord>& memos) = 0;
    // The bookmarks with the Reading List, and the history.
    virtual std::int32_t scanSafari(std::vector<SafariBookmarkRecord>& bookmarks,
                                    std::vector<SafariHistoryRecord>& history) = 0;
    // After scanAppFiles: the documents that its walk found in the apps' Documents folders.
    virtual std::int32_t getAppDocuments(std::vector<AppFileItem>& documents) = 0;
    virtual std::int32_t preparePreviewCopy(const std::string& source, std::string& previewPath,
                                            const ProgressCallback& progress) = 0;
    virtual std::int32_t copyFile(const std::string& source, const std::string& destination,
                                  const CopyProgressCallback& progress) = 0;
    virtual std::int32_t copyMessagesDatabase(const std::string& destination) = 0;
    virtual std::int32_t copyContactsDatabase(const std::string& destination) = 0;
    // After the scan: hands `onCard` the full card (records/ContactCards.h) of each address-book
    // person in `personIds` (ContactRecord::rowId), with the thumbnail that the images database
    // holds for them. Returns 0, or why no card was handed on; a source without an address book
    // of its own hands on none.
    virtual std::int32_t readContactCards(const std::unordered_set<std::int64_t>& /*personIds*/,
                                          const ContactCardSink& /*onCard*/)
    {
        return result::Missing;
    }

    // After open: whether part of the backup's manifest could not be read, so that files it
    // would have named are missing from the categories. A source without a manifest of its own
    // to read has none damaged.
    virtual bool manifestDamaged() const { return false; }

    // The databases that the scan steps have read so far, in reading order. A database that the
    // backup does not hold is not read and not listed; a source that reads none lists none.
    virtual std::vector<DatabaseReading> databaseReadings() const { return {}; }

    // After scanMessages: how many messages the messages database has lost for good (deleted, and
    // not recovered from what it still holds; records/MissingMessages.h). 0 when unknown.
    virtual std::int64_t unrecoveredDeletedMessages() const { return 0; }
    // After scanMessages: how many of the deleted messages were found again outside the table.
    virtual std::int64_t recoveredDeletedMessages() const { return 0; }
};

} // namespace lumidex
