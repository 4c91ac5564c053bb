// Tests of the media walks over a manifest and of finding the well-known databases.
#include "store/MediaWalks.h"
#include "store/WellKnownDatabases.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace lumidex {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

// Copies each item's name in the order the walk returned it, so that one vector comparison checks
// both which items were listed and how they were sorted.
template <typename Item>
std::vector<std::string> namesOf(const std::vector<Item>& items)
{
    std::vector<std::string> names;
    for (const Item& item : items) {
        names.push_back(item.name);
    }
    return names;
}

// Each test runs once per manifest format (see the instantiation below), and every expectation
// must hold for both layouts.
class CategoryRulesTest : public ::testing::TestWithParam<ManifestFormat>
{
protected:
    // The member temp is declared before backup, so it is already constructed when backup is built
    // inside it.
    CategoryRulesTest()
        : backup(temp / "backup", GetParam())
    { }

    // Writes the backup and loads its manifest.
    void finish()
    {
        // Must be called after every addFile and before any walk. A failed ASSERT here returns
        // only from finish, and the test then goes on with an empty manifest.
        backup.write();
        LoadedManifest loaded;
        ASSERT_EQ(loadManifestFromFolder(temp / "backup", loaded), 0);
        manifest = std::move(loaded.entries);
        // The files' root is the backup folder, with the flag false and the layout the loader
        // reported. The WellKnownDatabases tests show what these two settings do to stored paths.
        files = {temp / "backup", false, loaded.databaseLayout};
    }

    // Holds the backup's folder for the whole test.
    TempFolder temp;
    BackupBuilder backup;
    // Entries as loaded, in the loader's order; the walks take them in this order.
    std::vector<ManifestEntry> manifest;
    // Tells the walks where each stored file sits on disk.
    StoredFiles files;
};

TEST_P(CategoryRulesTest, ClassicRulesCameraRollAndPhotoStreamInOneWalk)
{
    // Under the classic rules the camera roll keeps each name unchanged, so the lower-case
    // img_0003.JPG is listed as written.
    backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/img_0003.JPG", sampleOfType("jpg"));
    backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.MOV", sampleOfType("mov"));
    backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0002.HEIC", sampleOfType("heic"));
    // There is no extension, but the bytes are a PNG, so the file is listed under its bare name.
    backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0004", sampleOfType("png"));
    // Only the first 400 bytes of a JPEG; the expectation below leaves such a short file out.
    backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0005.JPG", sampleJpeg().substr(0, 400));
    // Thumbnails under PhotoData are not camera roll items, even though their bytes are a real
    // JPEG.
    backup.addFile("CameraRollDomain", "Media/PhotoData/Thumbnails/1.JPG", sampleOfType("jpg"));
    backup.addFile("MediaDomain", "Media/PhotoStreamsData/123/100APPLE/IMG_0900.JPG", sampleOfType("jpg"));
    // A name with non-ASCII letters and an emoji must come through byte for byte.
    backup.addFile("MediaDomain", "Media/PhotoStreamsData/123/100APPLE/Zoë 📷.GIF", sampleOfType("gif"));
    // An entry for the folder itself must not become an item.
    backup.addDirectory("CameraRollDomain", "Media/DCIM/100APPLE");
    // An empty file in another DCIM folder is left out.
    backup.addFile("CameraRollDomain", "Media/DCIM/101APPLE/IMG_1000.JPG", "");
    finish();

    std::vector<MediaFileItem> cameraRoll;
    std::vector<MediaFileItem> photoStream;
    std::vector<std::size_t> reports;
    const auto result = walkCameraRollAndPhotoStream(
        manifest, files, cameraRoll, photoStream,
        [&](std::size_t index, std::size_t total) {
            EXPECT_EQ(total, manifest.size());
            reports.push_back(index);
            return 0;
        },
        MediaRules::Classic);
    EXPECT_EQ(result, 0);
    // IMG_0001.MOV sorts before img_0003.JPG because case is ignored; a byte-wise sort would put
    // the lower-case name last.
    EXPECT_EQ(namesOf(cameraRoll), (std::vector<std::string> {"IMG_0001.MOV", "img_0003.JPG", "IMG_0004"}))
        << "sorted ignoring case; HEIC, short, empty and thumbnail files are not listed";
    EXPECT_EQ(namesOf(photoStream), (std::vector<std::string> {"IMG_0900.JPG", "Zoë 📷.GIF"}));
    // The samples are expected to be 2048 bytes; the size comes from the stored file.
    EXPECT_EQ(cameraRoll[0].size, 2048u);
    // The item's path is the stored file's path, found from the entry's file id.
    EXPECT_EQ(cameraRoll[0].path,
              backup.storedPath(storedFileId("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.MOV")));
    // One report per entry, the last one equal to the total, so the counts run from 1 to the
    // manifest's size.
    ASSERT_EQ(reports.size(), manifest.size()) << "a report after every entry";
    EXPECT_EQ(reports.back(), manifest.size());
}

TEST_P(CategoryRulesTest, ClassicRulesAttachmentsGetTheirTypesExtensionAndNeedContent)
{
    backup.addFile("MediaDomain", "Library/SMS/Attachments/0a/10/IMG_4711.jpeg", sampleOfType("jpg"));
    backup.addFile("MediaDomain", "Library/SMS/Attachments/0b/11/photo", sampleOfType("png"));
    // Only the last extension is replaced by the detected type, so this becomes clip.tar.MP4.
    backup.addFile("MediaDomain", "Library/SMS/Attachments/0c/12/clip.tar.mov", sampleOfType("mp4"));
    // These 2048 bytes match no known type, so the attachment is dropped for lack of content.
    backup.addFile("MediaDomain", "Library/SMS/Attachments/0d/13/voice.caf", std::string(2048, 'c'));
    backup.addFile("MediaDomain", "Library/SMS/Attachments/0e/14/Ärger.gif", sampleOfType("gif"));
    // The classic rules leave HEIC out here too.
    backup.addFile("MediaDomain", "Library/SMS/Attachments/0f/15/IMG_0001.HEIC", sampleOfType("heic"));
    finish();
    std::vector<AttachmentItem> attachments;
    ASSERT_EQ(walkMessageAttachments(manifest, files, attachments, nullptr, MediaRules::Classic), 0);
    // Names get their detected type's extension in capitals, added or replacing the old one. They
    // sort ignoring case, and Ä sorts last because its UTF-8 bytes are above every ASCII letter.
    EXPECT_EQ(namesOf(attachments),
              (std::vector<std::string> {"clip.tar.MP4", "IMG_4711.JPG", "photo.PNG", "Ärger.GIF"}));
    for (const AttachmentItem& item : attachments) {
        EXPECT_EQ(item.isDeleted, 0);
        EXPECT_EQ(item.size, 2048u);
    }
}

// Documents of the apps' Documents folders come from the walk that finds app photos, by the
// bytes its type check read: a picture there stays a picture, a database or a text with NUL
// bytes is no document, and a PDF outside Documents is none either.
TEST_P(CategoryRulesTest, AppDocumentsAreFoundByTheirFirstBytesInTheAppFilesWalk)
{
    // 9 header bytes plus 900 filler bytes give the 909 checked below.
    backup.addFile("AppDomain-com.example.Reader", "Documents/Guide.pdf",
                   "%PDF-1.4\n" + std::string(900, 'p'));
    // A file in a subfolder of Documents still counts, and plain text without NUL bytes is a
    // document.
    backup.addFile("AppDomain-com.example.Reader", "Documents/Notes/todo.txt", "milk\neggs\n");
    // The middle NUL byte makes this text no document.
    backup.addFile("AppDomain-com.example.Reader", "Documents/zero.txt", std::string("a\0b", 3));
    // A picture goes to the media list only, renamed photo.JPG, and never to documents.
    backup.addFile("AppDomain-com.example.Reader", "Documents/photo.jpg", sampleOfType("jpg"));
    // Starts with the database header, so it is no document.
    backup.addFile("AppDomain-com.example.Reader", "Documents/store.sqlite",
                   std::string("SQLite format 3\0", 16) + std::string(1000, '\0'));
    // A PDF outside Documents is not a document.
    backup.addFile("AppDomain-com.example.Reader", "Library/Caches/cached.pdf", "%PDF-1.7\n");
    // The bytes begin with a known office file header; the document keeps its own name,
    // Budget.xls, unlike the renamed media.
    backup.addFile("AppDomain-net.example.Office", "Documents/Budget.xls",
                   std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'));
    // A group container domain is not an app domain, so its Documents folder is not searched.
    backup.addFile("AppDomainGroup-group.com.example.Reader", "Documents/shared.pdf", "%PDF-1.4\n");
    finish();

    std::vector<AppFileItem> appFiles;
    std::vector<MediaFileItem> whatsApp;
    std::vector<AppFileItem> documents;
    // Documents are gathered only when a list is passed as the last argument.
    ASSERT_EQ(walkAppFiles(manifest, files, appFiles, whatsApp, nullptr, MediaRules::Current, &documents), 0);
    EXPECT_EQ(namesOf(appFiles), (std::vector<std::string> {"photo.JPG"}));
    ASSERT_EQ(namesOf(documents), (std::vector<std::string> {"Budget.xls", "Guide.pdf", "todo.txt"}));
    // The app name drops the com. or net. prefix of the domain's bundle part.
    EXPECT_EQ(documents[0].appName, "example.Office");
    EXPECT_EQ(documents[1].appName, "example.Reader");
    EXPECT_EQ(documents[1].size, 909u);
    EXPECT_EQ(documents[2].path,
              files.pathOf(storedFileId("AppDomain-com.example.Reader", "Documents/Notes/todo.txt")));

    std::vector<AppFileItem> withoutDocuments;
    std::vector<MediaFileItem> whatsAppAgain;
    // The call without a documents list must give the same media, so gathering documents changes
    // nothing else.
    ASSERT_EQ(walkAppFiles(manifest, files, withoutDocuments, whatsAppAgain, nullptr, MediaRules::Current),
              0);
    EXPECT_EQ(namesOf(withoutDocuments), namesOf(appFiles)) << "the media are the same either way";
}

TEST_P(CategoryRulesTest, ClassicRulesAppFilesWithAppNamesAndTheWhatsAppSplit)
{
    backup.addFile("AppDomain-com.example.Viewer", "Documents/a.png", sampleOfType("png"));
    // A .jpeg name becomes b.JPG, the detected type's extension.
    backup.addFile("AppDomain-net.example.Tool", "Documents/b.jpeg", sampleOfType("jpg"));
    backup.addFile("AppDomain-com.foo", "Documents/c.gif", sampleOfType("gif"));
    // org. is neither com. nor net., so the app name becomes "other".
    backup.addFile("AppDomain-org.example.Plain", "Documents/d.mov", sampleOfType("mov"));
    // Audio counts as an app file; the text below does not.
    backup.addFile("AppDomain-com.example.Viewer", "Documents/song.mp3", sampleOfType("mp3"));
    backup.addFile("AppDomain-com.example.Viewer", "Documents/notes.txt", std::string(2048, 't'));
    // App-domain media of this messenger go to the separate whatsApp list, not to appFiles.
    backup.addFile("AppDomain-net.whatsapp.WhatsApp", "Library/Media/a@s.whatsapp.net/1/IMG.jpg",
                   sampleOfType("jpg"));
    backup.addFile("AppDomain-net.whatsapp.WhatsApp", "Library/Media/a@s.whatsapp.net/1/VID.mp4",
                   sampleOfType("mp4"));
    // Under the classic rules this group domain is skipped entirely.
    backup.addFile("AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "Message/Media/x.jpg",
                   sampleOfType("jpg"));
    // A plugin domain's files are not listed as app files.
    backup.addFile("AppDomainPlugin-com.example.Share", "Documents/e.png", sampleOfType("png"));
    finish();

    std::vector<AppFileItem> appFiles;
    std::vector<MediaFileItem> whatsApp;
    ASSERT_EQ(walkAppFiles(manifest, files, appFiles, whatsApp, nullptr, MediaRules::Classic), 0);
    ASSERT_EQ(namesOf(appFiles), (std::vector<std::string> {"a.PNG", "b.JPG", "c.GIF", "d.MOV", "song.MP3"}));
    EXPECT_EQ(appFiles[0].appName, "example.Viewer");
    EXPECT_EQ(appFiles[1].appName, "example.Tool");
    EXPECT_EQ(appFiles[2].appName, "foo");
    EXPECT_EQ(appFiles[3].appName, "other") << "neither com. nor net.";
    EXPECT_EQ(namesOf(whatsApp), (std::vector<std::string> {"IMG.JPG", "VID.MP4"}))
        << "the shared group domain is not an app domain";

    std::vector<AppFileItem> photos;
    std::vector<AppFileItem> videos;
    // Pictures go to photos and both movies and audio to videos, each in the input order.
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
    // After finish the manifest still names both files; one is now missing on disk, and the other
    // is a folder instead of a file.
    fs::remove(backup.storedPath(gone));
    fs::remove(backup.storedPath(folder));
    fs::create_directories(backup.storedPath(folder));
    std::vector<MediaFileItem> cameraRoll;
    std::vector<MediaFileItem> photoStream;
    // Neither case is an error: the walk returns 0 and lists only the readable file.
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
    // Files are added as IMG_9 down to IMG_0, so the first four entries are IMG_9, IMG_8, IMG_7
    // and IMG_6.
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
                                                         // The fourth report returns 2. The walk stops at
                                                         // once and passes the 2 back.
                                                         return index == 4 ? 2 : 0;
                                                     });
    EXPECT_EQ(result, 2);
    // Reports start at 1, so index 4 is the fourth and last report.
    EXPECT_EQ(reports, 4);
    // The entry reported as the fourth was already listed, so four items remain, and they are
    // sorted despite the stop.
    EXPECT_EQ(namesOf(cameraRoll),
              (std::vector<std::string> {"IMG_6.JPG", "IMG_7.JPG", "IMG_8.JPG", "IMG_9.JPG"}))
        << "what was found before the stop is kept, sorted";

    std::vector<AttachmentItem> attachments;
    // The other walks also hand back the callback's first non-zero answer, including a negative
    // one.
    EXPECT_EQ(
        walkMessageAttachments(manifest, files, attachments, [](std::size_t, std::size_t) { return 7; }), 7);
    std::vector<AppFileItem> appFiles;
    std::vector<MediaFileItem> whatsApp;
    EXPECT_EQ(walkAppFiles(manifest, files, appFiles, whatsApp, [](std::size_t, std::size_t) { return -3; }),
              -3);
}

TEST_P(CategoryRulesTest, CurrentRulesListWhatAPhoneHoldsAndJoinLivePhotos)
{
    // Adds a file to 100APPLE and returns its stored file id.
    const auto dcim = [this](const std::string& name, const std::string& bytes) {
        return backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/" + name, bytes);
    };
    dcim("IMG_0001.JPG", sampleOfType("jpg"));
    dcim("IMG_0002.PNG", sampleOfType("png"));
    dcim("IMG_0003.MOV", sampleOfType("mov")); // a video of its own
    dcim("IMG_0004.HEIC", sampleOfType("heic"));
    dcim("IMG_0004.MOV", sampleOfType("mov")); // its Live Photo movie
    dcim("img_0005.JPG", sampleOfType("jpg"));
    // The movie's stem differs only in case; the expectations still join it to the still.
    dcim("IMG_0005.mov", sampleOfType("mov")); // the stem in another letter case
    dcim("IMG_0006.JPG", sampleOfType("jpg"));
    dcim("IMG_0006.HEIC", sampleOfType("heic"));
    dcim("IMG_0006.MOV", sampleOfType("mov")); // joins the HEIC, the JPEG stays on its own
    const std::string lost = dcim("IMG_0007.HEIC", sampleOfType("heic"));
    // Its movie's file is removed after finish, so the HEIC must stay alone.
    const std::string lostMovie = dcim("IMG_0007.MOV", sampleOfType("mov"));
    // A movie in another folder with the same stem as IMG_0001.JPG does not join it.
    backup.addFile("CameraRollDomain", "Media/DCIM/101APPLE/IMG_0001.MOV", sampleOfType("mov"));
    // The current rules list AVIF and HEIC, which the classic rules left out.
    backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0008.AVIF", sampleOfType("avif"));
    finish();
    fs::remove(backup.storedPath(lostMovie)); // the manifest names it, the backup lacks it

    std::vector<MediaFileItem> classic;
    std::vector<MediaFileItem> photoStream;
    // The classic listing of the same backup is taken first, to check later that nothing it found
    // is lost.
    ASSERT_EQ(
        walkCameraRollAndPhotoStream(manifest, files, classic, photoStream, nullptr, MediaRules::Classic), 0);
    std::vector<MediaFileItem> cameraRoll;
    ASSERT_EQ(
        walkCameraRollAndPhotoStream(manifest, files, cameraRoll, photoStream, nullptr, MediaRules::Current),
        0);

    // Joined movies are not listed on their own. IMG_0001.MOV appears once, from 101APPLE, and
    // IMG_0006.HEIC sorts before IMG_0006.JPG.
    EXPECT_EQ(namesOf(cameraRoll),
              (std::vector<std::string> {"IMG_0001.JPG", "IMG_0001.MOV", "IMG_0002.PNG", "IMG_0003.MOV",
                                         "IMG_0004.HEIC", "img_0005.JPG", "IMG_0006.HEIC", "IMG_0006.JPG",
                                         "IMG_0007.HEIC", "IMG_0008.AVIF"}));
    std::map<std::string, std::string> movies;
    for (const MediaFileItem& item : cameraRoll) {
        if (item.isLivePhoto()) {
            movies[item.name] = item.motionName;
            EXPECT_EQ(item.motionSize, 2048u);
        }
        EXPECT_EQ(item.isDeleted, 0);
    }
    // Keyed by still name, the map holds exactly the three joined pairs, each with its movie's
    // name as stored.
    EXPECT_EQ(movies,
              (std::map<std::string, std::string> {{"IMG_0004.HEIC", "IMG_0004.MOV"},
                                                   {"img_0005.JPG", "IMG_0005.mov"},
                                                   {"IMG_0006.HEIC", "IMG_0006.MOV"}}))
        << "a still without its movie, and a movie of another folder, stay on their own";
    const auto heic = std::find_if(cameraRoll.begin(), cameraRoll.end(),
                                   [](const MediaFileItem& item) { return item.name == "IMG_0004.HEIC"; });
    // The still's motion path points at its movie's stored file.
    EXPECT_EQ(heic->motionPath,
              backup.storedPath(storedFileId("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0004.MOV")));
    // Index 8 of the ten sorted items is IMG_0007.HEIC, listed by its own path, without a movie.
    EXPECT_EQ(backup.storedPath(lost), cameraRoll[8].path);

    // Every file the classic rules list is still there, as an item or as a Live Photo's movie.
    for (const MediaFileItem& old : classic) {
        // An old item survives if its path is now an item's path or a still's motion path.
        const bool kept = std::any_of(cameraRoll.begin(), cameraRoll.end(), [&](const MediaFileItem& item) {
            return item.path == old.path || item.motionPath == old.path;
        });
        EXPECT_TRUE(kept) << old.name;
    }
}

TEST_P(CategoryRulesTest, CurrentRulesFindVoiceMessagesAndWhatsAppMediaInItsGroupContainer)
{
    // A voice message in a deeper folder; under the current rules it is listed as Audio
    // Message.CAF.
    backup.addFile("MediaDomain", "Library/SMS/Attachments/0a/10/A1B2/Audio Message.caf",
                   sampleOfType("caf"));
    backup.addFile("MediaDomain", "Library/SMS/Attachments/0b/11/C3D4/song.m4a", sampleOfType("m4a"));
    backup.addFile("MediaDomain", "Library/SMS/Attachments/0c/12/E5F6/IMG_0001.HEIC", sampleOfType("heic"));
    const std::string shared = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared";
    backup.addFile(shared, "Message/Media/4477@s.whatsapp.net/a/b/5f3c.jpg", sampleOfType("jpg"));
    // A .thumb preview holds real JPEG bytes and is still left out.
    backup.addFile(shared, "Message/Media/4477@s.whatsapp.net/a/b/5f3c.thumb", sampleOfType("jpg"));
    backup.addFile(shared, "Message/Media/4477@s.whatsapp.net/c/d/9e1a.opus", sampleOfType("opus"));
    backup.addFile(shared, "Message/Media/4477@s.whatsapp.net/c/d/empty.jpg", "");
    // Profile pictures live outside Message/Media and are left out.
    backup.addFile(shared, "Media/Profile/4477-1700000000.jpg", sampleOfType("jpg"));
    backup.addFile(shared, "ChatStorage.sqlite", sampleSqliteHeader());
    // The business variant's shared group container is searched as well.
    backup.addFile("AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared",
                   "Message/Media/120363@g.us/e/f/77aa.mp4", sampleOfType("mp4"));
    // Another app's group with the same folder names is not searched.
    backup.addFile("AppDomainGroup-group.com.example.Other", "Message/Media/x.jpg", sampleOfType("jpg"));
    // The old app-domain location still feeds the same whatsApp list.
    backup.addFile("AppDomain-net.whatsapp.WhatsApp", "Library/Media/a@s.whatsapp.net/1/IMG.jpg",
                   sampleOfType("jpg"));
    backup.addFile("AppDomain-com.example.Viewer", "Documents/a.png", sampleOfType("png"));
    finish();

    std::vector<AttachmentItem> attachments;
    ASSERT_EQ(walkMessageAttachments(manifest, files, attachments, nullptr, MediaRules::Current), 0);
    EXPECT_EQ(namesOf(attachments),
              (std::vector<std::string> {"Audio Message.CAF", "IMG_0001.HEIC", "song.M4A"}));

    std::vector<AppFileItem> appFiles;
    std::vector<MediaFileItem> whatsApp;
    ASSERT_EQ(walkAppFiles(manifest, files, appFiles, whatsApp, nullptr, MediaRules::Current), 0);
    EXPECT_EQ(namesOf(appFiles), std::vector<std::string> {"a.PNG"}) << "nothing of WhatsApp is an app file";
    // The names get capital extensions and sort together across all three containers.
    EXPECT_EQ(namesOf(whatsApp), (std::vector<std::string> {"5f3c.JPG", "77aa.MP4", "9e1a.OPUS", "IMG.JPG"}))
        << "not the chat's previews, its empty files, profile pictures or other groups' files";
}

TEST_P(CategoryRulesTest, ThePhotosLibraryMarksItsItemsAndRecentlyDeletedPictures)
{
    backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.HEIC", sampleOfType("heic"));
    backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.MOV", sampleOfType("mov"));
    backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0002.JPG", sampleOfType("jpg"));
    backup.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0003.PNG", sampleOfType("png"));
    finish();
    PhotoAsset live;
    // Rows match stored files by directory and file name; the directory omits the Media/ prefix
    // that the manifest paths carry.
    live.directory = "DCIM/100APPLE";
    live.fileName = "IMG_0001.HEIC";
    live.dateTaken = "2024-05-17 14:03:21";
    live.width = 4032;
    live.height = 3024;
    live.favorite = true;
    live.albums = {"Holiday"};
    PhotoAsset trashed;
    trashed.directory = "DCIM/100APPLE";
    trashed.fileName = "IMG_0002.JPG";
    trashed.trashed = true;
    trashed.trashedDate = "2024-06-01 09:00:00";
    PhotoAsset elsewhere = trashed;
    // The backup has no such file, so this row adds no item.
    elsewhere.fileName = "IMG_0009.JPG"; // a row whose file the backup does not hold
    std::vector<MediaFileItem> cameraRoll;
    std::vector<MediaFileItem> photoStream;
    // Library rows are passed as the walk's last argument.
    ASSERT_EQ(walkCameraRollAndPhotoStream(manifest, files, cameraRoll, photoStream, nullptr,
                                           MediaRules::Current, {live, trashed, elsewhere}),
              0);
    ASSERT_EQ(namesOf(cameraRoll),
              (std::vector<std::string> {"IMG_0001.HEIC", "IMG_0002.JPG", "IMG_0003.PNG"}));
    // IMG_0001.HEIC has a matching row, so it carries that row's data and is still joined to its
    // movie.
    ASSERT_TRUE(cameraRoll[0].library);
    EXPECT_EQ(cameraRoll[0].library->width, 4032);
    EXPECT_TRUE(cameraRoll[0].isLivePhoto());
    EXPECT_EQ(cameraRoll[0].isDeleted, 0);
    // A row marked trashed sets isDeleted to 1 and names the Recently Deleted source.
    EXPECT_EQ(cameraRoll[1].isDeleted, 1);
    EXPECT_EQ(cameraRoll[1].deletedSource, DeletedSource::RecentlyDeleted);
    EXPECT_EQ(cameraRoll[1].library->trashedDate, "2024-06-01 09:00:00");
    // A file with no row has no library data and is not deleted.
    EXPECT_FALSE(cameraRoll[2].library);
    EXPECT_EQ(cameraRoll[2].isDeleted, 0);

    cameraRoll.clear();
    ASSERT_EQ(walkCameraRollAndPhotoStream(manifest, files, cameraRoll, photoStream, nullptr,
                                           MediaRules::Classic, {live, trashed}),
              0);
    // The classic rules drop the HEIC and list its movie on its own, as before.
    EXPECT_EQ(namesOf(cameraRoll),
              (std::vector<std::string> {"IMG_0001.MOV", "IMG_0002.JPG", "IMG_0003.PNG"}));
    EXPECT_EQ(cameraRoll[1].isDeleted, 0) << "the classic rules know no library";
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, CategoryRulesTest,
                         ::testing::Values(ManifestFormat::Database, ManifestFormat::Mbdb),
                         [](const auto& info) {
                             // Gives each instance a readable name in test output.
                             return info.param == ManifestFormat::Database ? "Database" : "Mbdb";
                         });

TEST(AppName, FromTheDomain)
{
    struct Case
    {
        const char* domainPath;
        const char* appName;
    };
    // Each input is a domain and path joined by '-'. The name is the text after com. or net. up to
    // the next '-'. When no '-' follows, or the prefix is something else, the expected name is
    // "other". When both prefixes appear, the com. part is expected, and an empty stretch gives an
    // empty name.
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
        // Each well-known database's id must equal the id computed from its domain and path.
        EXPECT_EQ(wellKnownFileId(c.database), storedFileId(c.domain, c.path)) << c.path;
    }
    // With the flag false and the layout true, a file sits in a folder named by the first two
    // characters of its id.
    const StoredFiles twoLevel {"/b", false, true};
    EXPECT_EQ(wellKnownDatabasePath(twoLevel, WellKnownDatabase::Messages),
              "/b/3d/3d0d7e5fb2ce288813306e4d4636395e047a3d28");
    // With the flag true, the file sits directly under the root, even with the layout flag set.
    const StoredFiles decrypted {"/d", true, true};
    EXPECT_EQ(wellKnownDatabasePath(decrypted, WellKnownDatabase::Messages),
              "/d/3d0d7e5fb2ce288813306e4d4636395e047a3d28");
}

TEST(WellKnownDatabases, TheNewerCallHistoryWinsWhenItExists)
{
    TempFolder temp;
    // With both flags false, paths sit directly under the folder.
    const StoredFiles files {temp.path(), false, false};
    // With neither database file present, the expected path is the other id's.
    EXPECT_EQ(callHistoryDatabasePath(files), temp / "2b2b0084a1bc3a5ac8c27afdf14afb42c61a19ca");
    // Any bytes under the newer database's id are enough to switch the answer to it.
    writeFile(temp / "5a4935c78a5255723f707230a451d79c540d2741", "db");
    EXPECT_EQ(callHistoryDatabasePath(files), temp / "5a4935c78a5255723f707230a451d79c540d2741");
}

TEST(WhatsAppChatDatabase, TheSearchStopsAtTheSecondFind)
{
    const StoredFiles files {"/b", false, false};
    const auto entry = [](const std::string& domainPath) {
        // The entry's id is the SHA-1 hex of the joined string; the expected paths below use the
        // same call.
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
        // The search counts finds in manifest order and stops after the second one. With two
        // contacts entries first, the shared database after them is never reached, and the answer
        // is empty. The -wal and -shm journals are never chosen.
        EXPECT_EQ(findWhatsAppChatDatabase(c.manifest, files), c.expected) << c.name;
    }
}

} // namespace
} // namespace lumidex
