// Tests of the local backup source driven by a scan run on real fixture backups: progress
// figures, stops, damaged backups, and the copies that recover asks of it.
#include "platform/ResultCodes.h"
#include "store/BackupReader.h"
#include "store/LocalBackupRecovery.h"
#include "store/ScanRun.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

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

    // Until the decryption program ships, an encrypted backup cannot be opened.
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
    EXPECT_EQ(source.copyMessagesDatabase(temp / "out/sms.csv"), 0);
    EXPECT_EQ(readFile(temp / "out/sms.csv"), "sms bytes");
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

} // namespace
} // namespace lumidex
