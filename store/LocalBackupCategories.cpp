// The scan steps of a local backup for the categories at fixed places of the backup (voicemail,
// reminders, calendar, voice memos, Safari) and the app documents. They take no points of the
// progress scale: their databases are small beside the walks, and the scale's figures stay those
// of the steps before them. Each still reports at its end, so that a pause or a stop is heard.
#include "platform/ResultCodes.h"
#include "platform/Text.h"
#include "records/AddressBookQuery.h"
#include "records/BackupDatabase.h"
#include "records/CalendarReader.h"
#include "records/ContactMatching.h"
#include "records/ReminderReader.h"
#include "records/SafariHistoryList.h"
#include "records/SafariReader.h"
#include "records/VoiceMemoReader.h"
#include "records/VoicemailReader.h"
#include "store/BackupReader.h"
#include "store/LocalBackupRecovery.h"
#include "store/PropertyListFile.h"

#include <cerrno>

namespace lumidex {

namespace {

// A step's result over several databases: a stop always, otherwise the first failure.
std::int32_t withNextReading(std::int32_t sofar, std::int32_t next)
{
    return next == result::Stopped || sofar == result::Success ? next : sofar;
}

// Short codes (four characters or fewer, such as the voicemail service's own) take no contact's
// name, as in the call history.
constexpr std::size_t longestUnnamedNumber = 4;

// Names each voicemail's caller from the address book as the call history names its callers.
// Returns 0, or a stop or reached read limit of the address book's reading; its other faults
// are the contacts category's to report, and leave the voicemails unnamed.
std::int32_t nameCallers(const std::string& addressBookPath, std::vector<VoicemailRecord>& voicemails)
{
    std::vector<ContactRecord> contacts;
    {
        BackupDatabase addressBook;
        if (addressBook.open(addressBookPath) != result::Success) {
            return result::Success;
        }
        if (const std::int32_t booked = queryAddressBook(addressBook, contacts); endsReading(booked)) {
            return booked;
        }
    }
    ContactNameMatcher matcher(contacts);
    for (VoicemailRecord& voicemail : voicemails) {
        if (platform::utf16Length(voicemail.sender) > longestUnnamedNumber) {
            voicemail.contactName = matcher.nameFor(voicemail.sender);
        }
    }
    return result::Success;
}

// The folder part of a relative path, with its "/"; empty for a file at the top.
std::string_view folderOf(std::string_view relativePath)
{
    const std::size_t slash = relativePath.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : relativePath.substr(0, slash + 1);
}

template <typename Record>
void append(std::vector<Record>& records, std::vector<Record>& more)
{
    records.insert(records.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

} // namespace

std::optional<std::int32_t> CLocalBuckupRecovery::readCategoryDatabase(ItemKind kind,
                                                                       const BackupLocation& location,
                                                                       const DatabaseRead& read,
                                                                       ReadingOwner owner)
{
    const ManifestEntry* entry = findManifestEntry(m_reader->manifest(), location);
    return entry ? readCategoryDatabase(kind, *entry, location, read, owner) : std::nullopt;
}

std::optional<std::int32_t> CLocalBuckupRecovery::readCategoryDatabase(ItemKind kind,
                                                                       const ManifestEntry& entry,
                                                                       const BackupLocation& location,
                                                                       const DatabaseRead& read,
                                                                       ReadingOwner owner)
{
    const StoredFiles files = storedFiles();
    if (!files.holds(entry.fileId)) {
        return std::nullopt;
    }
    const bool noted = owner == ReadingOwner::ThisCategory;
    const std::string fileName = backupFileNameOf(location);
    const std::string path = files.reachablePathOf(entry.fileId);
    std::int32_t result = ELOOP; // its folder is a link out of the backup
    if (!path.empty()) {
        const DatabaseWithLog database = withLog(path, entry.domainPath);
        if (noted) {
            noteLogReading(kind, fileName, database);
        }
        result = read(database.path());
    }
    if (noted) {
        m_readings.push_back({kind, fileName, result});
    }
    return result;
}

std::string CLocalBuckupRecovery::storedFileOf(const ManifestFolder& folder, std::string_view name) const
{
    const ManifestEntry* entry = name.empty() ? nullptr : folder.find(name);
    if (entry == nullptr) {
        return {};
    }
    const StoredFiles files = storedFiles();
    return files.holds(entry->fileId) ? files.reachablePathOf(entry->fileId) : std::string();
}

std::int32_t CLocalBuckupRecovery::endStep(std::int32_t read)
{
    const std::int32_t answer = advance(0);
    return answer != 0 ? answer : read;
}

std::int32_t CLocalBuckupRecovery::scanVoicemails(std::vector<VoicemailRecord>& voicemails)
{
    std::int32_t read =
        readCategoryDatabase(ItemKind::Voicemail, voicemailDatabase, [&](const std::string& path) {
            return readVoicemails(path, voicemails);
        }).value_or(result::Success);
    if (!voicemails.empty()) {
        const ManifestFolder folder(m_reader->manifest(), voicemailDatabase.domain, voicemailFolder);
        for (VoicemailRecord& voicemail : voicemails) {
            voicemail.audioPath = storedFileOf(folder, voicemail.audioFileName);
        }
        if (!endsReading(read)) {
            const DatabaseWithLog addressBook = withLog(storedFiles(), WellKnownDatabase::Contacts);
            read = withNextReading(read, nameCallers(addressBook.path(), voicemails));
        }
    }
    return endStep(read);
}

std::int32_t CLocalBuckupRecovery::scanReminders(std::vector<ReminderRecord>& reminders)
{
    const auto readInto = [&reminders](const std::string& path) { return readReminders(path, reminders); };
    std::int32_t read = result::Success;
    const std::vector<ReminderStore> stores = findReminderStores(m_reader->manifest());
    for (const ReminderStore& store : stores) {
        read =
            withNextReading(read,
                            readCategoryDatabase(ItemKind::Reminders, *store.entry, store.location, readInto)
                                .value_or(result::Success));
        if (read == result::Stopped) {
            return read;
        }
    }
    // Before the reminder stores, iOS kept reminders among the calendar's items. The calendar
    // step names the database when it cannot be read.
    if (stores.empty()) {
        read = readCategoryDatabase(ItemKind::Reminders, calendarDatabase, readInto,
                                    ReadingOwner::AnotherCategory)
                   .value_or(result::Success);
    }
    return endStep(read);
}

std::int32_t CLocalBuckupRecovery::scanCalendar(std::vector<CalendarEventRecord>& events)
{
    const std::int32_t read =
        readCategoryDatabase(ItemKind::Calendar, calendarDatabase, [&](const std::string& path) {
            return readCalendarEvents(path, events);
        }).value_or(result::Success);
    return endStep(read);
}

std::int32_t CLocalBuckupRecovery::scanVoiceMemos(std::vector<VoiceMemoRecord>& memos)
{
    // Newer database first; the older one only when the newer gave no memos.
    std::int32_t read = result::Success;
    for (const BackupLocation& location : voiceMemoDatabases) {
        std::vector<VoiceMemoRecord> found;
        const std::optional<std::int32_t> reading =
            readCategoryDatabase(ItemKind::VoiceMemos, location,
                                 [&found](const std::string& path) { return readVoiceMemos(path, found); });
        if (!reading) {
            continue;
        }
        read = withNextReading(read, *reading);
        // A memo's file is named relative to the folder of the database it came from.
        const ManifestFolder folder(m_reader->manifest(), location.domain, folderOf(location.relativePath));
        for (VoiceMemoRecord& memo : found) {
            memo.audioPath = storedFileOf(folder, memo.fileName);
        }
        append(memos, found);
        if (!memos.empty() || endsReading(read)) {
            break;
        }
    }
    return endStep(read);
}

std::int32_t CLocalBuckupRecovery::scanSafari(std::vector<SafariBookmarkRecord>& bookmarks,
                                              std::vector<SafariHistoryRecord>& history)
{
    std::int32_t read = readCategoryDatabase(ItemKind::SafariBookmark, safariBookmarksDatabase,
                                             [&bookmarks](const std::string& path) {
                                                 return readSafariBookmarks(path, bookmarks);
                                             })
                            .value_or(result::Success);
    for (const BackupLocation& location : safariHistoryDatabases) {
        if (read == result::Stopped) {
            return read;
        }
        std::vector<SafariHistoryRecord> visits;
        read = withNextReading(
            read,
            readCategoryDatabase(ItemKind::SafariBookmark, location, [&visits](const std::string& path) {
                return readSafariHistory(path, visits);
            }).value_or(result::Success));
        append(history, visits);
    }
    // The property list is parsed with the guards for untrusted lists before the reader sees it.
    const ManifestEntry* list = findManifestEntry(m_reader->manifest(), oldSafariHistoryList);
    const StoredFiles files = storedFiles();
    if (read != result::Stopped && list != nullptr && files.holds(list->fileId)) {
        const std::string path = files.reachablePathOf(list->fileId);
        std::int32_t listRead = ELOOP;
        if (!path.empty()) {
            std::vector<SafariHistoryRecord> visits;
            const PropertyList root = readPropertyListFile(path);
            listRead = readOldSafariHistory(root.get(), visits);
            append(history, visits);
        }
        m_readings.push_back({ItemKind::SafariBookmark, backupFileNameOf(oldSafariHistoryList), listRead});
        read = withNextReading(read, listRead);
    }
    return endStep(read);
}

std::int32_t CLocalBuckupRecovery::getAppDocuments(std::vector<AppFileItem>& documents)
{
    documents = m_appDocuments;
    return endStep(result::Success);
}

} // namespace lumidex
