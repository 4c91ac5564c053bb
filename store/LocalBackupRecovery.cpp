// Scan steps of a local backup. Progress is integer arithmetic on fixed step weights (11 points
// a step, 10 for an encrypted backup, whose decryption takes the rest), so that the figures a
// user sees are the same on every run of the same backup.
#include "store/LocalBackupRecovery.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/ResultCodes.h"
#include "records/BackupDatabase.h"
#include "records/CallHistoryReader.h"
#include "records/ContactCards.h"
#include "records/ContactReader.h"
#include "records/DeletedRecords.h"
#include "records/MessageReader.h"
#include "records/MissingMessages.h"
#include "records/NoteReader.h"
#include "records/PhotoLibraryReader.h"
#include "records/WhatsAppReader.h"
#include "store/AttachmentFiles.h"
#include "store/BackupReader.h"
#include "store/Decryption.h"
#include "store/FileCopy.h"
#include "store/MediaWalks.h"
#include "store/WellKnownDatabases.h"

#include <cerrno>

namespace lumidex {

namespace {

// Every entry of a folder not beginning with "."; a subfolder contributes its entries instead.
void listBackupFiles(const std::string& folder, std::vector<std::string>& files)
{
    files.clear();
    std::vector<platform::FolderEntry> entries;
    platform::listFolder(folder, entries);
    for (const platform::FolderEntry& entry : entries) {
        if (entry.name.starts_with('.')) {
            continue;
        }
        const std::string path = platform::joinPath(folder, entry.name);
        if (!entry.isFolder) {
            files.push_back(path);
            continue;
        }
        std::vector<platform::FolderEntry> inner;
        platform::listFolder(path, inner);
        for (const platform::FolderEntry& file : inner) {
            files.push_back(platform::joinPath(path, file.name));
        }
    }
}

// A category's result once the deleted rows of its database were carved: a stop of the carving
// always, another failure of it where the reading itself went well.
std::int32_t withCarving(std::int32_t read, std::int32_t carved)
{
    return carved != result::Success && (read == result::Success || carved == result::Stopped) ? carved
                                                                                               : read;
}

} // namespace

std::int32_t CLocalBuckupRecovery::attach(BackupReader* reader)
{
    m_reader = reader;
    m_manifestFileIds.reset();
    return result::Success;
}

std::int32_t CLocalBuckupRecovery::setProgressCallback(ProgressCallback callback)
{
    m_progress = std::move(callback);
    return result::Success;
}

std::int32_t CLocalBuckupRecovery::report(std::int32_t progress) const
{
    return m_progress ? m_progress(progress) : 0;
}

std::int32_t CLocalBuckupRecovery::advance(std::int32_t points)
{
    m_progressDone += points;
    return report(m_progressDone);
}

std::int32_t CLocalBuckupRecovery::reportWalk(std::size_t index, std::size_t total, std::int32_t factor) const
{
    const auto walked = static_cast<std::int64_t>(m_stepWeight) * static_cast<std::int64_t>(index) * factor /
        static_cast<std::int64_t>(total);
    return report(static_cast<std::int32_t>(walked) + m_progressDone);
}

const ManifestFileIds& CLocalBuckupRecovery::manifestFileIds() const
{
    if (!m_manifestFileIds) {
        m_manifestFileIds.emplace(m_reader->manifest());
    }
    return *m_manifestFileIds;
}

StoredFiles CLocalBuckupRecovery::storedFiles() const
{
    return {m_reader->currentFolder(), m_decrypted, m_reader->manifestDatabaseLayout()};
}

std::int32_t CLocalBuckupRecovery::open(const std::string& password)
{
    if (!m_reader) {
        return result::Missing;
    }
    m_progressDone = 0;
    m_stepWeight = 11;
    m_decrypted = false;
    m_manifestDamaged = false;
    m_decryptionFailure.clear();
    report(0);
    m_fileList.clear();
    m_readings.clear();

    const std::string backupFolder = m_reader->currentBackup().folderPath;
    std::string decryptedFolder;
    if (m_reader->currentBackup().encrypted) {
        m_stepWeight = 10;
        listBackupFiles(backupFolder, m_fileList);
        DecryptionProgress progress {m_progress, m_progressDone, m_stepWeight, m_fileList.size()};
        const std::int32_t decrypted =
            decryptBackup(*m_reader, password, decryptedFolder, backupFolder, progress, m_decryptionFailure);
        m_progressDone = progress.progressDone;
        if (decrypted != 0) {
            return decrypted;
        }
        listBackupFiles(decryptedFolder, m_fileList);
        m_decrypted = true;
    } else {
        m_progressDone = 1;
        report(m_progressDone);
    }
    m_manifestFileIds.reset();
    std::int32_t loaded = m_reader->loadManifest(backupFolder, decryptedFolder);
    // A damaged manifest still names files that are in the backup: go on with what it gave.
    m_manifestDamaged = m_reader->manifestDamaged();
    if (m_manifestDamaged) {
        loaded = result::Success;
    }
    if (m_decrypted) {
        BackupSummary decryptedSummary = m_reader->currentBackup();
        decryptedSummary.folderPath = decryptedFolder;
        m_reader->setCurrentBackup(decryptedSummary);
    }
    advance(m_stepWeight);
    return loaded;
}

std::int32_t CLocalBuckupRecovery::scanCameraRollAndPhotoStream(std::vector<MediaFileItem>& cameraRoll,
                                                                std::vector<MediaFileItem>& photoStream)
{
    const MediaRules rules = mediaRulesInUse();
    std::vector<PhotoAsset> library;
    if (rules == MediaRules::Current) {
        // The library only adds to the items the walk finds: a library that cannot be read is
        // named as unread, and the camera roll is listed as it would be without it.
        const StoredFiles files = storedFiles();
        const DatabaseWithLog photos = withLog(files, WellKnownDatabase::PhotoLibrary);
        noteLogReading(ItemKind::CameraRoll, wellKnownFileName(WellKnownDatabase::PhotoLibrary), photos);
        const std::int32_t read = files.holds(wellKnownFileId(WellKnownDatabase::PhotoLibrary))
            ? readPhotoLibrary(photos.path(), library)
            : 0;
        noteReading(ItemKind::CameraRoll, files, WellKnownDatabase::PhotoLibrary, read);
        if (read == result::Stopped) {
            return read;
        }
    }
    const std::int32_t walked = walkCameraRollAndPhotoStream(
        m_reader->manifest(), storedFiles(), cameraRoll, photoStream,
        [this](std::size_t index, std::size_t total) { return reportWalk(index, total, 2); }, rules,
        std::move(library));
    if (walked != 0) {
        return walked;
    }
    advance(2 * m_stepWeight);
    return result::Success;
}

std::int32_t CLocalBuckupRecovery::scanMessages(ConversationMap& conversations)
{
    const StoredFiles files = storedFiles();
    m_unrecoveredDeletedMessages = 0;
    m_recoveredDeletedMessages = 0;
    const DatabaseWithLog messages = withLog(files, WellKnownDatabase::Messages);
    noteLogReading(ItemKind::Messages, wellKnownFileName(WellKnownDatabase::Messages), messages);
    const DatabaseWithLog addressBook = withLog(files, WellKnownDatabase::Contacts);
    const MessageReadProgress progress {m_progress, m_progressDone, m_stepWeight};
    const AttachmentLocator locateAttachment = messagesAttachmentLocator(m_reader->manifest(), files);
    std::int32_t read =
        readMessages(progress, messages.path(), addressBook.path(), conversations, locateAttachment);
    m_datesOfAttachmentsWithoutMessage.clear();
    if (!endsReading(read)) {
        // Only the Date column of Messages Attachments needs them: a failure counts where the
        // messages were read well, a stop always.
        const std::int32_t dated = readDatesOfAttachmentsWithoutMessage(messages.path(), locateAttachment,
                                                                        m_datesOfAttachmentsWithoutMessage);
        if (dated != result::Success && (read == result::Success || endsReading(dated))) {
            read = dated;
        }
    }
    if (!endsReading(read)) {
        read = withCarving(read, addDeletedMessages(messages.path(), conversations));
        // Counted after every source of deleted messages has been read: what they found fills its gap.
        MessageRowIdGaps gaps;
        if (readMessageRowIdGaps(messages.path(), gaps) == result::Success) {
            const DeletedMessageCount count = countDeletedMessages(gaps, conversations);
            m_unrecoveredDeletedMessages = count.unrecovered();
            m_recoveredDeletedMessages = count.recovered;
        }
    }
    noteReading(ItemKind::Messages, files, WellKnownDatabase::Messages, read);
    advance(m_stepWeight / 2);
    return read;
}

std::int32_t CLocalBuckupRecovery::scanMessageAttachments(std::vector<AttachmentItem>& attachments)
{
    const std::int32_t walked = walkMessageAttachments(
        m_reader->manifest(), storedFiles(), attachments,
        [this](std::size_t index, std::size_t total) { return reportWalk(index, total, 1); });
    dateAttachmentFiles(attachments, m_datesOfAttachmentsWithoutMessage);
    m_datesOfAttachmentsWithoutMessage.clear();
    if (walked != 0) {
        return walked;
    }
    advance(m_stepWeight);
    return result::Success;
}

std::int32_t CLocalBuckupRecovery::scanContacts(std::vector<ContactRecord>& contacts)
{
    const StoredFiles files = storedFiles();
    const DatabaseWithLog addressBook = withLog(files, WellKnownDatabase::Contacts);
    noteLogReading(ItemKind::Contacts, wellKnownFileName(WellKnownDatabase::Contacts), addressBook);
    const std::int32_t read = readContacts(addressBook.path(), contacts);
    noteReading(ItemKind::Contacts, files, WellKnownDatabase::Contacts, read);
    advance(m_stepWeight / 2);
    return read;
}

std::int32_t CLocalBuckupRecovery::scanCallHistory(std::vector<CallRecord>& calls)
{
    const StoredFiles files = storedFiles();
    const WellKnownDatabase callDatabase = callHistoryDatabase(files);
    // The reader's result may be the address book's; the call database's own counts here.
    std::int32_t reading = result::Success;
    const DatabaseWithLog callHistory = withLog(files, callDatabase);
    noteLogReading(ItemKind::CallHistory, wellKnownFileName(callDatabase), callHistory);
    const DatabaseWithLog addressBook = withLog(files, WellKnownDatabase::Contacts);
    std::int32_t read = readCallHistory(callHistory.path(), addressBook.path(), calls, &reading);
    if (!endsReading(read)) {
        const std::int32_t carved = addDeletedCalls(callHistory.path(), calls);
        reading = withCarving(reading, carved);
        read = withCarving(read, carved);
    }
    noteReading(ItemKind::CallHistory, files, callDatabase, reading);
    advance(m_stepWeight / 2);
    return read;
}

std::int32_t CLocalBuckupRecovery::scanNotes(std::vector<NoteRecord>& notes)
{
    const StoredFiles files = storedFiles();
    const std::size_t before = notes.size();
    // An older store without notes leaves the newer one to read, but only one the backup holds:
    // a missing file would make a store that was read whole, and was empty, look unreadable.
    const bool olderHeld = files.holds(wellKnownFileId(WellKnownDatabase::Notes));
    const bool newerHeld = files.holds(wellKnownFileId(WellKnownDatabase::NoteStore));
    std::int32_t read = result::Success;
    {
        const DatabaseWithLog oldNotes = withLog(files, WellKnownDatabase::Notes);
        noteLogReading(ItemKind::Notes, wellKnownFileName(WellKnownDatabase::Notes), oldNotes);
        read = readNotes(oldNotes.path(), notes);
        if ((notes.size() != before || (olderHeld && !newerHeld)) && !endsReading(read)) {
            read = withCarving(read, addDeletedNotes(oldNotes.path(), notes));
        }
        noteReading(ItemKind::Notes, files, WellKnownDatabase::Notes, read);
    }
    if (notes.size() == before && (newerHeld || !olderHeld)) {
        const DatabaseWithLog noteStore = withLog(files, WellKnownDatabase::NoteStore);
        noteLogReading(ItemKind::Notes, wellKnownFileName(WellKnownDatabase::NoteStore), noteStore);
        read = readNoteStore(noteStore.path(), notes);
        if (!endsReading(read)) {
            read = withCarving(read, addDeletedNotes(noteStore.path(), notes));
        }
        noteReading(ItemKind::Notes, files, WellKnownDatabase::NoteStore, read);
    }
    advance(m_stepWeight / 2);
    return read;
}

std::int32_t CLocalBuckupRecovery::scanAppFiles(std::vector<AppFileItem>& appFiles)
{
    m_whatsAppAttachments.clear();
    m_appDocuments.clear();
    const std::int32_t walked = walkAppFiles(
        m_reader->manifest(), storedFiles(), appFiles, m_whatsAppAttachments,
        [this](std::size_t index, std::size_t total) { return reportWalk(index, total, 2); },
        mediaRulesInUse(), &m_appDocuments);
    if (walked != 0) {
        return walked;
    }
    advance(m_stepWeight);
    return result::Success;
}

std::int32_t CLocalBuckupRecovery::scanWhatsAppChats(WhatsAppChatMap& chats)
{
    const StoredFiles files = storedFiles();
    std::int32_t read = result::Success;
    if (const ManifestEntry* entry = findWhatsAppChatEntry(m_reader->manifest())) {
        const std::string database = files.reachablePathOf(entry->fileId);
        if (!database.empty()) {
            const DatabaseWithLog chatStorage = withLog(database, entry->domainPath);
            noteLogReading(ItemKind::WhatsApp, storedFileName(*entry), chatStorage);
            read = readWhatsAppChats(chatStorage.path(), chats,
                                     whatsAppMediaLocator(m_reader->manifest(), files, entry->domainPath));
            if (!endsReading(read)) {
                read = withCarving(read, addDeletedWhatsAppMessages(chatStorage.path(), chats));
            }
        }
        if (files.holds(entry->fileId)) {
            // A store that cannot be reached (its folder is a link) is there but unread.
            m_readings.push_back(
                {ItemKind::WhatsApp, storedFileName(*entry), database.empty() ? ELOOP : read});
        }
    }
    const std::int32_t answer = advance(m_stepWeight);
    return answer != 0 ? answer : read;
}

std::int32_t CLocalBuckupRecovery::getWhatsAppAttachments(std::vector<MediaFileItem>& attachments)
{
    attachments = m_whatsAppAttachments;
    return advance(m_stepWeight);
}

std::int32_t CLocalBuckupRecovery::preparePreviewCopy(const std::string& source, std::string& previewPath,
                                                      const ProgressCallback& progress)
{
    return m_reader ? m_reader->preparePreviewCopy(source, previewPath, progress) : result::Missing;
}

std::int32_t CLocalBuckupRecovery::copyFile(const std::string& source, const std::string& destination,
                                            const CopyProgressCallback& progress)
{
    return copyFileWithProgress(source, destination, progress);
}

std::int32_t CLocalBuckupRecovery::copyMessagesDatabase(const std::string& destination)
{
    return copyDatabase(WellKnownDatabase::Messages, destination);
}

std::int32_t CLocalBuckupRecovery::copyContactsDatabase(const std::string& destination)
{
    return copyDatabase(WellKnownDatabase::Contacts, destination);
}

std::int32_t CLocalBuckupRecovery::readContactCards(const std::unordered_set<std::int64_t>& personIds,
                                                    const ContactCardSink& onCard)
{
    if (!m_reader) {
        return result::Missing;
    }
    // Both databases as the scan read them: with their logs.
    const StoredFiles files = storedFiles();
    const DatabaseWithLog addressBook = withLog(files, WellKnownDatabase::Contacts);
    const auto readWith = [&](const std::string& imagesPath) {
        return lumidex::readContactCards(addressBook.path(), imagesPath, personIds, onCard);
    };
    const ManifestEntry* images = findManifestEntry(m_reader->manifest(), addressBookImagesDatabase);
    const std::string imagesPath =
        images && files.holds(images->fileId) ? files.reachablePathOf(images->fileId) : std::string();
    if (imagesPath.empty()) {
        return readWith({}); // no photos
    }
    const DatabaseWithLog imagesWithLog = withLog(imagesPath, images->domainPath);
    return readWith(imagesWithLog.path());
}

void CLocalBuckupRecovery::noteReading(ItemKind kind, const StoredFiles& files, WellKnownDatabase database,
                                       std::int32_t result)
{
    if (files.holds(wellKnownFileId(database))) {
        m_readings.push_back({kind, std::string(wellKnownFileName(database)), result});
    }
}

DatabaseWithLog CLocalBuckupRecovery::withLog(const std::string& databasePath,
                                              std::string_view domainPath) const
{
    const std::string logId = logFileId(domainPath);
    if (manifestFileIds().find(logId) != nullptr) {
        return DatabaseWithLog(databasePath, storedFiles().reachablePathOf(logId), m_reader->workFolder());
    }
    return DatabaseWithLog(databasePath, {}, m_reader->workFolder());
}

DatabaseWithLog CLocalBuckupRecovery::withLog(const StoredFiles& files, WellKnownDatabase database) const
{
    return withLog(wellKnownDatabasePath(files, database), wellKnownDomainPath(database));
}

void CLocalBuckupRecovery::noteLogReading(ItemKind kind, std::string_view fileName,
                                          const DatabaseWithLog& database)
{
    if (database.logResult() != result::Success) {
        m_readings.push_back({kind, std::string(fileName) + "-wal", database.logResult()});
    }
}

std::int32_t CLocalBuckupRecovery::copyDatabase(WellKnownDatabase database,
                                                const std::string& destination) const
{
    const StoredFiles files = storedFiles();
    if (wellKnownDatabasePath(files, database).empty()) {
        return ELOOP; // its folder is a link out of the backup
    }
    // The copy holds what the pages showed: the rows of the database's log too.
    DatabaseWithLog asRead = withLog(files, database);
    return asRead.copyAsRead(destination);
}

} // namespace lumidex
