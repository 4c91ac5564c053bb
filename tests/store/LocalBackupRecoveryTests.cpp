// Tests of the local backup source driven by a scan run on real fixture backups: progress
// figures, stops, damaged backups, and the copies that recover asks of it.
#include "platform/ResultCodes.h"
#include "store/BackupReader.h"
#include "store/LocalBackupRecovery.h"
#include "store/ScanRun.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/CallHistoryDatabase.h"
#include "tests/fixtures/DeletedRows.h"
#include "tests/fixtures/DemoDatabases.h"
#include "tests/fixtures/DemoMedia.h"
#include "tests/fixtures/ManifestWriters.h"
#include "tests/fixtures/MessagesDatabase.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/SqliteWriter.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/fixtures/WhatsAppDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace lumidex {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

class LocalBackupRecoveryTest : public ::testing::Test
{
protected:
    LocalBackupRecoveryTest()
        : reader({temp / "appdata", temp / "root", temp / "tmpbackups"})
    { }

    // A backup with a few media files of every walk.
    BackupBuilder makeBackup(const std::string& name, ManifestFormat format = ManifestFormat::Database)
    {
        BackupBuilder backup(temp / ("root/" + name), format);
        backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", sampleOfType("jpg"));
        backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0002.MOV", sampleOfType("mov"));
        backup.addFile("MediaDomain", "Media/PhotoStreamsData/1/100APPLE/IMG_0003.JPG", sampleOfType("jpg"));
        backup.addFile("MediaDomain", "Library/SMS/Attachments/0a/10/IMG_0004.jpeg", sampleOfType("jpg"));
        backup.addFile("AppDomain-com.example.Viewer", "Documents/a.png", sampleOfType("png"));
        backup.addFile("AppDomain-net.whatsapp.WhatsApp", "Library/Media/x/IMG_0005.jpg",
                       sampleOfType("jpg"));
        backup.addFile("HomeDomain", "Library/Preferences/com.apple.x.plist", std::string(600, 'p'));
        return backup;
    }

    // Scans the backup of `folder`, with the events recorded.
    std::unique_ptr<ScanRun> scan(const std::string& folder, ScanEvents events = {})
    {
        BackupSummary summary;
        EXPECT_EQ(reader.readBackupSummary(summary, folder), 0);
        reader.setCurrentBackup(summary);
        auto source = std::make_unique<CLocalBuckupRecovery>();
        source->attach(&reader);
        auto run = std::make_unique<ScanRun>(std::move(source), "", std::move(events));
        run->start();
        run->waitUntilFinished();
        return run;
    }

    TempFolder temp;
    BackupReader reader;
};

TEST_F(LocalBackupRecoveryTest, ProgressOfABackupWithoutEncryption)
{
    BackupBuilder backup = makeBackup("plain");
    backup.write();
    std::vector<std::int32_t> reported;
    std::vector<std::int32_t> shown;
    ScanEvents events;
    events.reported = [&](std::int32_t value) { reported.push_back(value); };
    events.progressShown = [&](std::int32_t value) { shown.push_back(value); };
    auto run = scan(backup.folder(), std::move(events));
    EXPECT_EQ(run->result(), 0);
    ASSERT_GE(reported.size(), 4u);
    EXPECT_EQ((std::vector<std::int32_t>(reported.begin(), reported.begin() + 3)),
              (std::vector<std::int32_t> {0, 1, 12}));
    // The camera-roll walk reports after each of the N entries, then the step's end: 12 + 22.
    const std::size_t entries = reader.manifest().size();
    ASSERT_GT(reported.size(), 3 + entries);
    EXPECT_EQ(reported[3 + entries - 1], 12 + 11 * 2) << "the walk's last report";
    EXPECT_EQ(reported[3 + entries], 34) << "after the camera-roll step";
    // The message reader reports its whole span before the source adds half of it, so raw
    // values may step back; the bar never does.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << testing::PrintToString(shown);
    EXPECT_EQ(shown.back(), 98);
    EXPECT_EQ(reported.back(), 12 + 22 + 5 + 11 + 5 + 5 + 5 + 11 + 11 + 11) << "98 points for every step";
}

TEST_F(LocalBackupRecoveryTest, EveryMediaCategoryIsFilledInBothFormats)
{
    for (const ManifestFormat format : {ManifestFormat::Database, ManifestFormat::Mbdb}) {
        const std::string name = format == ManifestFormat::Database ? "db" : "mbdb";
        BackupBuilder backup = makeBackup(name, format);
        backup.write();
        auto run = scan(backup.folder());
        const ScanResults& results = run->results();
        EXPECT_EQ(results.cameraRoll.size(), 2u) << name;
        EXPECT_EQ(results.photoStream.size(), 1u) << name;
        EXPECT_EQ(results.messageAttachments.size(), 1u) << name;
        EXPECT_EQ(results.appPhotos.size(), 1u) << name;
        EXPECT_EQ(results.whatsAppAttachments.size(), 1u) << name;
        EXPECT_TRUE(results.messages.empty()) << "no messages database: an empty category";
    }
}

TEST_F(LocalBackupRecoveryTest, AttachmentFilesKnowTheConversationAndDateOfTheirMessage)
{
    BackupBuilder backup(temp / "root/demo", ManifestFormat::Database);
    addDemoMedia(backup);
    addDemoDatabases(backup, DemoDatabaseSet::Modern);
    backup.write();
    auto run = scan(backup.folder());
    const ScanResults& results = run->results();
    const auto ownerOf = [](const auto& files, const std::vector<AttachmentOwner>& owners,
                            const std::string& name) {
        EXPECT_EQ(owners.size(), files.size());
        for (std::size_t index = 0; index < files.size() && index < owners.size(); ++index) {
            if (files[index].name == name) {
                return owners[index];
            }
        }
        ADD_FAILURE() << name << " is not listed";
        return AttachmentOwner {};
    };
    const AttachmentOwner voice =
        ownerOf(results.messageAttachments, results.messageAttachmentOwners, "Audio Message.CAF");
    EXPECT_FALSE(voice.conversation.empty());
    EXPECT_EQ(voice.dateText.size(), 19u);
    const AttachmentOwner unnamed =
        ownerOf(results.messageAttachments, results.messageAttachmentOwners, "IMG_0420.JPG");
    EXPECT_TRUE(unnamed.conversation.empty() && unnamed.dateText.empty()) << "no message names it";
    const AttachmentOwner orphan =
        ownerOf(results.messageAttachments, results.messageAttachmentOwners, "clip.MOV");
    EXPECT_TRUE(orphan.conversation.empty()) << "its message is gone";
    EXPECT_EQ(orphan.dateText.size(), 19u) << "its attachment row's own date";
    const AttachmentOwner photo =
        ownerOf(results.whatsAppAttachments, results.whatsAppAttachmentOwners, "31c7e2a0.JPG");
    EXPECT_EQ(photo.conversation, "Ben Carter");
    EXPECT_EQ(photo.dateText.size(), 19u);
    EXPECT_TRUE(ownerOf(results.whatsAppAttachments, results.whatsAppAttachmentOwners, "4e2b.JPG")
                    .conversation.empty())
        << "a file where the chat database does not look for it";
}

TEST_F(LocalBackupRecoveryTest, AStopDuringAWalkEndsTheScan)
{
    BackupBuilder backup = makeBackup("stopped");
    backup.write();
    ScanRun* self = nullptr;
    int reports = 0;
    ScanEvents events;
    events.reported = [&](std::int32_t) {
        if (++reports == 5) {
            self->stop();
        }
    };
    BackupSummary summary;
    ASSERT_EQ(reader.readBackupSummary(summary, backup.folder()), 0);
    reader.setCurrentBackup(summary);
    auto source = std::make_unique<CLocalBuckupRecovery>();
    source->attach(&reader);
    ScanRun run(std::move(source), "", std::move(events));
    self = &run;
    run.start();
    run.waitUntilFinished();
    EXPECT_EQ(run.result(), result::Stopped);
    EXPECT_EQ(reports, 5) << "the report that met the stop answered 2 and ended the camera-roll walk";
    EXPECT_TRUE(run.results().messageAttachments.empty());
}

TEST_F(LocalBackupRecoveryTest, DamagedBackupsGiveFewerItemsNotFailures)
{
    BackupBuilder backup = makeBackup("damaged");
    const std::string gone =
        backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/GONE.JPG", sampleOfType("jpg"));
    backup.write();
    fs::remove(backup.storedPath(gone));
    const std::string moved = storedFileId("MediaDomain", "Media/PhotoStreamsData/1/100APPLE/IMG_0003.JPG");
    fs::remove(backup.storedPath(moved));
    fs::create_directories(backup.storedPath(moved));
    writeFile(backup.folder() + "/3d/3d0d7e5fb2ce288813306e4d4636395e047a3d28", "not a database at all");

    auto run = scan(backup.folder());
    EXPECT_EQ(run->result(), 0);
    EXPECT_EQ(run->results().cameraRoll.size(), 2u);
    EXPECT_TRUE(run->results().photoStream.empty());
    EXPECT_TRUE(run->results().messages.empty());
}

// Deleted rows that the databases still hold come with the scan's results, marked deleted.
TEST_F(LocalBackupRecoveryTest, TheScanFindsDeletedMessagesAndCalls)
{
    BackupBuilder backup = makeBackup("deleted");
    MessagesDatabase sms;
    sms.handles = {{1, std::string("+15550001"), "SMS"}};
    sms.chats = {{1, "+15550001", "", {1}}};
    std::vector<CallRow> calls;
    for (std::int64_t rowId = 1; rowId <= 10; ++rowId) {
        sms.messages.push_back({rowId,
                                "text " + std::to_string(rowId),
                                std::int64_t {1},
                                std::int64_t {700000000 + rowId},
                                std::int64_t {0},
                                {1},
                                sqlNull});
        CallRow call;
        call.address = SqlValue(SqlBlob {"+1555000" + std::to_string(rowId)});
        call.date = 700000000.0 + static_cast<double>(rowId);
        calls.push_back(call);
    }
    const std::string messagesPath = temp / "sms.db";
    writeMessagesDatabase(messagesPath, sms);
    changeDatabase(messagesPath, "DELETE FROM message WHERE ROWID = 4;", false);
    const std::string callsPath = temp / "calls.storedata";
    writeCallHistory(callsPath, calls);
    changeDatabase(callsPath, "DELETE FROM ZCALLRECORD WHERE ZDATE = 700000007;", false);
    backup.addFile("HomeDomain", "Library/SMS/sms.db", readFile(messagesPath));
    backup.addFile("HomeDomain", "Library/CallHistoryDB/CallHistory.storedata", readFile(callsPath));
    backup.write();

    auto run = scan(backup.folder());
    EXPECT_EQ(run->result(), 0);
    const std::vector<MessageRecord>& conversation = run->results().conversations.at(1);
    ASSERT_EQ(conversation.size(), 10u);
    EXPECT_EQ(conversation[3].text, "text 4");
    EXPECT_EQ(conversation[3].isDeleted, 1);
    EXPECT_EQ(conversation[3].deletedSource, DeletedSource::Freeblock);
    const std::vector<CallRecord>& found = run->results().calls;
    ASSERT_EQ(found.size(), 10u);
    const auto deleted =
        std::find_if(found.begin(), found.end(), [](const CallRecord& call) { return call.isDeleted; });
    ASSERT_NE(deleted, found.end());
    EXPECT_EQ(deleted->address, "+15550007");
    EXPECT_EQ(
        std::count_if(found.begin(), found.end(), [](const CallRecord& call) { return call.isDeleted; }), 1);
}

// A database that is there but cannot be read is named, with its result and its name in the
// backup; one the backup lacks is not. The call-history and WhatsApp readers said nothing of a
// call database of an unknown schema or a chat store whose messages could not be read.
TEST_F(LocalBackupRecoveryTest, TheUnreadListNamesEveryDatabaseThatIsThereButCannotBeRead)
{
    BackupBuilder backup = makeBackup("unread");
    backup.addFile("HomeDomain", "Library/SMS/sms.db", "not a database at all");
    const std::string calls = backup.addFile("WirelessDomain", "Library/CallHistory/call_history.db", "");
    const std::string chats =
        backup.addFile("AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "ChatStorage.sqlite", "");
    backup.write();
    {
        SqliteWriter writer(backup.storedPath(calls));
        writer.execute("CREATE TABLE calls_of_another_schema (id INTEGER PRIMARY KEY, number TEXT);");
        writer.commit();
    }
    ChatStorage storage;
    storage.sessions = {{.pk = 1, .partnerName = "Bob", .contactJid = "1@s.whatsapp.net"}};
    storage.messages = {{.pk = 1, .chatSession = 1, .date = 600000000.0, .text = "hi"}};
    storage.missing = {"ZWAMESSAGE.ZTEXT"};
    writeChatStorage(backup.storedPath(chats), storage);

    auto run = scan(backup.folder());
    EXPECT_EQ(run->result(), 0);
    const std::vector<DatabaseReading> unread = run->unreadDatabases();
    ASSERT_EQ(unread.size(), 3u);
    EXPECT_EQ(unread[0].kind, ItemKind::Messages);
    EXPECT_EQ(unread[0].file, "HomeDomain/Library/SMS/sms.db");
    EXPECT_EQ(unread[0].result, result::SqlFailed);
    EXPECT_EQ(unread[1].kind, ItemKind::CallHistory);
    EXPECT_EQ(unread[1].file, "WirelessDomain/Library/CallHistory/call_history.db");
    EXPECT_EQ(unread[1].result, result::SqlFailed);
    EXPECT_EQ(unread[2].kind, ItemKind::WhatsApp);
    EXPECT_EQ(unread[2].file, "AppDomainGroup-group.net.whatsapp.WhatsApp.shared/ChatStorage.sqlite");
    EXPECT_EQ(unread[2].result, result::SqlFailed);

    BackupBuilder whole = makeBackup("whole");
    addDemoDatabases(whole, DemoDatabaseSet::Modern);
    whole.write();
    EXPECT_TRUE(scan(whole.folder())->unreadDatabases().empty()) << "every database read";
}

TEST_F(LocalBackupRecoveryTest, ABackupFolderThatDisappearsDuringTheScan)
{
    BackupBuilder backup = makeBackup("vanishing");
    backup.write();
    ScanEvents events;
    events.opened = [&] { fs::remove_all(backup.folder()); };
    auto run = scan(backup.folder(), std::move(events));
    EXPECT_EQ(run->result(), 0);
    EXPECT_TRUE(run->results().cameraRoll.empty());
    EXPECT_TRUE(run->isFinished());
}

TEST_F(LocalBackupRecoveryTest, OpenFailuresEndTheScan)
{
    writeFile(temp / "root/no-manifest/Info.plist", infoPlistText({}));
    std::vector<std::int32_t> failures;
    ScanEvents events;
    events.failed = [&](std::int32_t code) { failures.push_back(code); };
    auto run = scan(temp / "root/no-manifest", std::move(events));
    EXPECT_EQ(run->result(), result::Missing);
    EXPECT_EQ(failures, std::vector<std::int32_t> {result::Missing});

    // Without a decryption program beside the running one, an encrypted backup cannot be opened.
    BackupBuilder locked(temp / "root/locked", ManifestFormat::Database);
    locked.addFile("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", sampleEncryptedBytes());
    locked.write();
    failures.clear();
    ScanEvents lockedEvents;
    lockedEvents.failed = [&](std::int32_t code) { failures.push_back(code); };
    auto lockedRun = scan(locked.folder(), std::move(lockedEvents));
    EXPECT_EQ(lockedRun->result(), result::Missing);
    EXPECT_EQ(failures, std::vector<std::int32_t> {result::Missing});
}

TEST_F(LocalBackupRecoveryTest, DatabaseCopiesForRecover)
{
    BackupBuilder backup = makeBackup("copies", ManifestFormat::Mbdb);
    backup.addFile("HomeDomain", "Library/SMS/sms.db", "sms bytes");
    backup.addFile("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", sampleSqliteHeader());
    backup.write();
    auto run = scan(backup.folder());
    IPhoneRecoveryParse& source = run->source();
    writeFile(temp / "out/sms.csv", "older and longer content");
    EXPECT_EQ(source.copyMessagesDatabase(temp / "out/sms.csv"), EEXIST) << "a file is never replaced";
    EXPECT_EQ(readFile(temp / "out/sms.csv"), "older and longer content");
    EXPECT_EQ(source.copyMessagesDatabase(temp / "out/sms(1).csv"), 0);
    EXPECT_EQ(readFile(temp / "out/sms(1).csv"), "sms bytes");
    EXPECT_EQ(source.copyContactsDatabase(temp / "out/Contacts.csv"), 0);
    EXPECT_EQ(readFile(temp / "out/Contacts.csv"), sampleSqliteHeader());
    EXPECT_TRUE(source.isLocalSource());

    const MediaFileItem& photo = run->results().cameraRoll.front();
    std::vector<std::int32_t> percents;
    EXPECT_EQ(source.copyFile(photo.path, temp / "out/photos/IMG.JPG",
                              [&](std::int32_t percent, std::int32_t, const std::string&) {
                                  percents.push_back(percent);
                                  return 0;
                              }),
              0);
    EXPECT_EQ(percents, std::vector<std::int32_t> {100});
}

TEST_F(LocalBackupRecoveryTest, LinksOutOfTheBackupAreNeverFollowed)
{
    BackupBuilder backup = makeBackup("links");
    addDemoDatabases(backup, DemoDatabaseSet::Modern);
    backup.write();
    const std::string photoId = storedFileId("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG");
    const std::string smsId = storedFileId("HomeDomain", "Library/SMS/sms.db");
    const std::string bookId = storedFileId("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb");

    // A photo of the computer's owner, a foreign database and a folder of another backup, each
    // reached through a link that a hostile backup carries in place of its own files.
    writeFile(temp / "outside/private.jpg", sampleOfType("jpg"));
    fs::copy_file(backup.storedPath(smsId), temp / "outside/foreign.db");
    fs::create_directories(temp / "outside/other-backup");
    fs::copy_file(backup.storedPath(bookId), temp / ("outside/other-backup/" + bookId));
    const auto replaceWithLink = [](const std::string& path, const std::string& target) {
        fs::remove_all(path);
        fs::create_symlink(target, path);
    };
    replaceWithLink(backup.storedPath(photoId), temp / "outside/private.jpg");
    replaceWithLink(backup.storedPath(smsId), temp / "outside/foreign.db");
    replaceWithLink(fs::path(backup.storedPath(bookId)).parent_path(), temp / "outside/other-backup");

    auto run = scan(backup.folder());
    EXPECT_EQ(run->result(), 0);
    for (const MediaFileItem& item : run->results().cameraRoll) {
        EXPECT_NE(item.name, "IMG_0001.JPG") << "a linked photo is not listed";
    }
    EXPECT_TRUE(run->results().conversations.empty());
    EXPECT_EQ(run->categoryResult(ItemKind::Messages), ELOOP);
    EXPECT_TRUE(run->results().contacts.empty());
    EXPECT_NE(run->categoryResult(ItemKind::Contacts), 0);
    EXPECT_EQ(run->categoryResult(ItemKind::CameraRoll), 0);

    IPhoneRecoveryParse& source = run->source();
    EXPECT_EQ(source.copyMessagesDatabase(temp / "out/sms.csv"), ELOOP);
    EXPECT_EQ(source.copyContactsDatabase(temp / "out/Contacts.csv"), ELOOP);
    EXPECT_EQ(source.copyFile(backup.storedPath(photoId), temp / "out/IMG_0001.JPG", {}), ELOOP);
    EXPECT_FALSE(fs::exists(temp / "out/sms.csv"));
    EXPECT_FALSE(fs::exists(temp / "out/Contacts.csv"));
}

// A database behind a link is there but is not read: it is unread, not absent.
TEST_F(LocalBackupRecoveryTest, ADatabaseBehindALinkIsUnread)
{
    BackupBuilder backup = makeBackup("linked");
    addDemoDatabases(backup, DemoDatabaseSet::Modern);
    backup.write();
    const std::string smsPath = backup.storedPath(storedFileId("HomeDomain", "Library/SMS/sms.db"));
    const std::string chatsFolder =
        fs::path(backup.storedPath(
                     storedFileId("AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "ChatStorage.sqlite")))
            .parent_path();
    fs::rename(smsPath, temp / "foreign.db");
    fs::create_symlink(temp / "foreign.db", smsPath);
    fs::rename(chatsFolder, temp / "other-folder");
    fs::create_symlink(temp / "other-folder", chatsFolder);

    auto run = scan(backup.folder());
    const std::vector<DatabaseReading> unread = run->unreadDatabases();
    ASSERT_EQ(unread.size(), 2u);
    EXPECT_EQ(unread[0].file, "HomeDomain/Library/SMS/sms.db");
    EXPECT_EQ(unread[0].result, ELOOP);
    EXPECT_EQ(unread[1].file, "AppDomainGroup-group.net.whatsapp.WhatsApp.shared/ChatStorage.sqlite");
    EXPECT_EQ(unread[1].result, ELOOP);
    EXPECT_EQ(run->categoryResult(ItemKind::WhatsApp), 0) << "the step's result stays as it was";
}

TEST_F(LocalBackupRecoveryTest, ADamagedManifestStillGivesWhatItNames)
{
    BackupBuilder backup = makeBackup("damaged");
    backup.write();
    // Garbage in place of the Files table's data: the manifest opens, its query fails.
    std::string bytes = readFile(backup.folder() + "/Manifest.db");
    const std::size_t pageSize = 4096;
    ASSERT_GT(bytes.size(), 3 * pageSize);
    for (std::size_t offset = pageSize; offset < bytes.size(); ++offset) {
        bytes[offset] = '\x42';
    }
    writeFile(backup.folder() + "/Manifest.db", bytes);
    auto damaged = scan(backup.folder());
    EXPECT_NE(damaged->result(), 0) << "nothing could be read: the backup cannot be opened";
    EXPECT_FALSE(damaged->source().manifestDamaged());

    BackupBuilder partly = makeBackup("partly");
    for (int index = 0; index < 400; ++index) {
        partly.addFile("HomeDomain", "Library/Filler/" + std::to_string(index) + std::string(120, 'f'), "x");
    }
    partly.write();
    std::string partlyBytes = readFile(partly.folder() + "/Manifest.db");
    const std::size_t lastPage = partlyBytes.size() / pageSize - 1;
    std::fill_n(partlyBytes.begin() + static_cast<std::ptrdiff_t>(lastPage * pageSize), 16, '\x42');
    writeFile(partly.folder() + "/Manifest.db", partlyBytes);
    auto run = scan(partly.folder());
    EXPECT_EQ(run->result(), 0);
    EXPECT_TRUE(run->source().manifestDamaged());
    EXPECT_EQ(run->results().cameraRoll.size(), 2u) << "the media before the damage are all there";
}

} // namespace
} // namespace lumidex
