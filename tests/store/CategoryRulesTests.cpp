// Tests of the media walks over a manifest and of finding the well-known databases.
#include "store/MediaWalks.h"
#include "store/WellKnownDatabases.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumidex {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

template <typename Item>
std::vector<std::string> namesOf(const std::vector<Item>& items)
{
    std::vector<std::string> names;
    for (const Item& item : items) {
        names.push_back(item.name);
    }
    return names;
}

class CategoryRulesTest : public ::testing::TestWithParam<ManifestFormat>
{
protected:
    CategoryRulesTest()
        : backup(temp / "backup", GetParam())
    { }

    // Writes the backup and loads its manifest.
    void finish()
    {
        backup.write();
        LoadedManifest loaded;
        ASSERT_EQ(loadManifestFromFolder(temp / "backup", loaded), 0);
        manifest = std::move(loaded.entries);
        files = {temp / "backup", false, loaded.databaseLayout};
    }

    TempFolder temp;
    BackupBuilder backup;
    std::vector<ManifestEntry> manifest;
    StoredFiles files;
};

TEST_P(CategoryRulesTest, CameraRollAndPhotoStreamInOneWalk)
{
    backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/img_0003.JPG", sampleOfType("jpg"));
    backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.MOV", sampleOfType("mov"));
    backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0002.HEIC", sampleOfType("heic"));
    backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0004", sampleOfType("png"));
    backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0005.JPG", sampleJpeg().substr(0, 400));
    backup.addFile("CameraRollDomain", "Media/PhotoData/Thumbnails/1.JPG", sampleOfType("jpg"));
    backup.addFile("MediaDomain", "Media/PhotoStreamsData/123/100APPLE/IMG_0900.JPG", sampleOfType("jpg"));
    backup.addFile("MediaDomain", "Media/PhotoStreamsData/123/100APPLE/Zoë 📷.GIF", sampleOfType("gif"));
    backup.addDirectory("CameraRollDomain", "Media/DCIM/100APPLE");
    backup.addFile("CameraRollDomain", "Media/DCIM/101APPLE/IMG_1000.JPG", "");
    finish();

    std::vector<MediaFileItem> cameraRoll;
    std::vector<MediaFileItem> photoStream;
    std::vector<std::size_t> reports;
    const auto result = walkCameraRollAndPhotoStream(manifest, files, cameraRoll, photoStream,
                                                     [&](std::size_t index, std::size_t total) {
                                                         EXPECT_EQ(total, manifest.size());
                                                         reports.push_back(index);
                                                         return 0;
                                                     });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(namesOf(cameraRoll), (std::vector<std::string> {"IMG_0001.MOV", "img_0003.JPG", "IMG_0004"}))
        << "sorted ignoring case; HEIC, short, empty and thumbnail files are not listed";
    EXPECT_EQ(namesOf(photoStream), (std::vector<std::string> {"IMG_0900.JPG", "Zoë 📷.GIF"}));
    EXPECT_EQ(cameraRoll[0].size, 2048u);
    EXPECT_EQ(cameraRoll[0].path,
              backup.storedPath(storedFileId("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.MOV")));
    ASSERT_EQ(reports.size(), manifest.size()) << "a report after every entry";
    EXPECT_EQ(reports.back(), manifest.size());
}

TEST_P(CategoryRulesTest, AttachmentsGetTheirTypesExtensionAndNeedContent)
{
    backup.addFile("MediaDomain", "Library/SMS/Attachments/0a/10/IMG_4711.jpeg", sampleOfType("jpg"));
    backup.addFile("MediaDomain", "Library/SMS/Attachments/0b/11/photo", sampleOfType("png"));
    backup.addFile("MediaDomain", "Library/SMS/Attachments/0c/12/clip.tar.mov", sampleOfType("mp4"));
    backup.addFile("MediaDomain", "Library/SMS/Attachments/0d/13/voice.caf", std::string(2048, 'c'));
    backup.addFile("MediaDomain", "Library/SMS/Attachments/0e/14/Ärger.gif", sampleOfType("gif"));
    backup.addFile("MediaDomain", "Library/SMS/Attachments/0f/15/IMG_0001.HEIC", sampleOfType("heic"));
    finish();
    std::vector<AttachmentItem> attachments;
    ASSERT_EQ(walkMessageAttachments(manifest, files, attachments, nullptr), 0);
    EXPECT_EQ(namesOf(attachments),
              (std::vector<std::string> {"clip.tar.MP4", "IMG_4711.JPG", "photo.PNG", "Ärger.GIF"}));
    for (const AttachmentItem& item : attachments) {
        EXPECT_EQ(item.isDeleted, 0);
        EXPECT_EQ(item.size, 2048u);
    }
}

TEST_P(CategoryRulesTest, AppFilesWithAppNamesAndTheWhatsAppSplit)
{
    backup.addFile("AppDomain-com.example.Viewer", "Documents/a.png", sampleOfType("png"));
    backup.addFile("AppDomain-net.example.Tool", "Documents/b.jpeg", sampleOfType("jpg"));
    backup.addFile("AppDomain-com.foo", "Documents/c.gif", sampleOfType("gif"));
    backup.addFile("AppDomain-org.example.Plain", "Documents/d.mov", sampleOfType("mov"));
    backup.addFile("AppDomain-com.example.Viewer", "Documents/song.mp3", sampleOfType("mp3"));
    backup.addFile("AppDomain-com.example.Viewer", "Documents/notes.txt", std::string(2048, 't'));
    backup.addFile("AppDomain-net.whatsapp.WhatsApp", "Library/Media/a@s.whatsapp.net/1/IMG.jpg",
                   sampleOfType("jpg"));
    backup.addFile("AppDomain-net.whatsapp.WhatsApp", "Library/Media/a@s.whatsapp.net/1/VID.mp4",
                   sampleOfType("mp4"));
    backup.addFile("AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "Message/Media/x.jpg",
                   sampleOfType("jpg"));
    backup.addFile("AppDomainPlugin-com.example.Share", "Documents/e.png", sampleOfType("png"));
    finish();

    std::vector<AppFileItem> appFiles;
    std::vector<MediaFileItem> whatsApp;
    ASSERT_EQ(walkAppFiles(manifest, files, appFiles, whatsApp, nullptr), 0);
    ASSERT_EQ(namesOf(appFiles), (std::vector<std::string> {"a.PNG", "b.JPG", "c.GIF", "d.MOV", "song.MP3"}));
    EXPECT_EQ(appFiles[0].appName, "example.Viewer");
    EXPECT_EQ(appFiles[1].appName, "example.Tool");
    EXPECT_EQ(appFiles[2].appName, "foo");
    EXPECT_EQ(appFiles[3].appName, "other") << "neither com. nor net.";
    EXPECT_EQ(namesOf(whatsApp), (std::vector<std::string> {"IMG.JPG", "VID.MP4"}))
        << "the shared group domain is not an app domain";

    std::vector<AppFileItem> photos;
    std::vector<AppFileItem> videos;
    splitAppFiles(appFiles, photos, videos);
    EXPECT_EQ(namesOf(photos), (std::vector<std::string> {"a.PNG", "b.JPG", "c.GIF"}));
    EXPECT_EQ(namesOf(videos), (std::vector<std::string> {"d.MOV", "song.MP3"}));
}

TEST_P(CategoryRulesTest, MissingUnreadableAndEmptyFilesAreSkipped)
{
    const std::string gone =
        backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/GONE.JPG", sampleOfType("jpg"));
    const std::string folder =
        backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/DIR.JPG", sampleOfType("jpg"));
    backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/KEPT.JPG", sampleOfType("jpg"));
    finish();
    fs::remove(backup.storedPath(gone));
    fs::remove(backup.storedPath(folder));
    fs::create_directories(backup.storedPath(folder));
    std::vector<MediaFileItem> cameraRoll;
    std::vector<MediaFileItem> photoStream;
    ASSERT_EQ(walkCameraRollAndPhotoStream(manifest, files, cameraRoll, photoStream, nullptr), 0);
    EXPECT_EQ(namesOf(cameraRoll), std::vector<std::string> {"KEPT.JPG"});

    // A manifest whose entries point nowhere at all.
    StoredFiles nowhere {temp / "no-such-backup", false, true};
    cameraRoll.clear();
    ASSERT_EQ(walkCameraRollAndPhotoStream(manifest, nowhere, cameraRoll, photoStream, nullptr), 0);
    EXPECT_TRUE(cameraRoll.empty());
}

TEST_P(CategoryRulesTest, ANonZeroAnswerEndsTheWalkAtOnce)
{
    for (int index = 0; index < 10; ++index) {
        backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_" + std::to_string(9 - index) + ".JPG",
                       sampleOfType("jpg"));
    }
    finish();
    std::vector<MediaFileItem> cameraRoll;
    std::vector<MediaFileItem> photoStream;
    int reports = 0;
    const auto result = walkCameraRollAndPhotoStream(manifest, files, cameraRoll, photoStream,
                                                     [&](std::size_t index, std::size_t) {
                                                         ++reports;
                                                         return index == 4 ? 2 : 0;
                                                     });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(reports, 4);
    EXPECT_EQ(namesOf(cameraRoll),
              (std::vector<std::string> {"IMG_6.JPG", "IMG_7.JPG", "IMG_8.JPG", "IMG_9.JPG"}))
        << "what was found before the stop is kept, sorted";

    std::vector<AttachmentItem> attachments;
    EXPECT_EQ(
        walkMessageAttachments(manifest, files, attachments, [](std::size_t, std::size_t) { return 7; }), 7);
    std::vector<AppFileItem> appFiles;
    std::vector<MediaFileItem> whatsApp;
    EXPECT_EQ(walkAppFiles(manifest, files, appFiles, whatsApp, [](std::size_t, std::size_t) { return -3; }),
              -3);
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, CategoryRulesTest,
                         ::testing::Values(ManifestFormat::Database, ManifestFormat::Mbdb),
                         [](const auto& info) {
                             return info.param == ManifestFormat::Database ? "Database" : "Mbdb";
                         });

TEST(AppName, FromTheDomain)
{
    struct Case
    {
        const char* domainPath;
        const char* appName;
    };
    for (const Case& c : {Case {"AppDomain-com.example.Viewer-Documents/a.png", "example.Viewer"},
                          Case {"AppDomain-net.example.Tool-Documents", "example.Tool"},
                          Case {"AppDomain-com.foo", "other"}, Case {"AppDomain-org.site.App-x", "other"},
                          Case {"AppDomain-net.a.b-com.c.d-x", "c.d"}, Case {"AppDomain-com.-x", ""}}) {
        EXPECT_EQ(appNameOf(c.domainPath), c.appName) << c.domainPath;
    }
}

TEST(WellKnownDatabases, HashedNamesMatchTheirDomainPaths)
{
    struct Case
    {
        WellKnownDatabase database;
        const char* domain;
        const char* path;
    };
    for (const Case& c :
         {Case {WellKnownDatabase::Messages, "HomeDomain", "Library/SMS/sms.db"},
          Case {WellKnownDatabase::Contacts, "HomeDomain", "Library/AddressBook/AddressBook.sqlitedb"},
          Case {WellKnownDatabase::CallHistory, "HomeDomain", "Library/CallHistoryDB/CallHistory.storedata"},
          Case {WellKnownDatabase::OldCallHistory, "WirelessDomain", "Library/CallHistory/call_history.db"},
          Case {WellKnownDatabase::Notes, "HomeDomain", "Library/Notes/notes.sqlite"},
          Case {WellKnownDatabase::NoteStore, "AppDomainGroup-group.com.apple.notes", "NoteStore.sqlite"},
          Case {WellKnownDatabase::WhatsAppChats, "AppDomainGroup-group.net.whatsapp.WhatsApp.shared",
                "ChatStorage.sqlite"},
          Case {WellKnownDatabase::OldWhatsAppChats, "AppDomain-net.whatsapp.WhatsApp",
                "Documents/ChatStorage.sqlite"}}) {
        EXPECT_EQ(wellKnownFileId(c.database), storedFileId(c.domain, c.path)) << c.path;
    }
    const StoredFiles twoLevel {"/b", false, true};
    EXPECT_EQ(wellKnownDatabasePath(twoLevel, WellKnownDatabase::Messages),
              "/b/3d/3d0d7e5fb2ce288813306e4d4636395e047a3d28");
    const StoredFiles decrypted {"/d", true, true};
    EXPECT_EQ(wellKnownDatabasePath(decrypted, WellKnownDatabase::Messages),
              "/d/3d0d7e5fb2ce288813306e4d4636395e047a3d28");
}

TEST(WellKnownDatabases, TheNewerCallHistoryWinsWhenItExists)
{
    TempFolder temp;
    const StoredFiles files {temp.path(), false, false};
    EXPECT_EQ(callHistoryDatabasePath(files), temp / "2b2b0084a1bc3a5ac8c27afdf14afb42c61a19ca");
    writeFile(temp / "5a4935c78a5255723f707230a451d79c540d2741", "db");
    EXPECT_EQ(callHistoryDatabasePath(files), temp / "5a4935c78a5255723f707230a451d79c540d2741");
}

TEST(WhatsAppChatDatabase, TheSearchStopsAtTheSecondFind)
{
    const StoredFiles files {"/b", false, false};
    const auto entry = [](const std::string& domainPath) {
        return ManifestEntry {domainPath, sha1Hex(domainPath)};
    };
    struct Case
    {
        const char* name;
        std::vector<ManifestEntry> manifest;
        std::string expected;
    };
    const std::string shared = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared-ChatStorage.sqlite";
    const std::string old = "AppDomain-net.whatsapp.WhatsApp-Documents/ChatStorage.sqlite";
    const std::string contacts = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared-Contacts.sqlite";
    const std::vector<Case> cases = {
        {"none", {entry("HomeDomain-Library/SMS/sms.db")}, ""},
        {"one", {entry(shared)}, "/b/" + sha1Hex(shared)},
        {"second of two wins", {entry(old), entry(shared), entry(contacts)}, "/b/" + sha1Hex(shared)},
        {"contacts first counts as a find",
         {entry(contacts), entry(shared), entry(old)},
         "/b/" + sha1Hex(shared)},
        {"stops after two finds", {entry(contacts), entry(contacts), entry(shared)}, ""},
        {"journals are not databases",
         {entry(shared), entry(shared + "-wal"), entry(shared + "-shm")},
         "/b/" + sha1Hex(shared)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findWhatsAppChatDatabase(c.manifest, files), c.expected) << c.name;
    }
}

} // namespace
} // namespace lumidex
