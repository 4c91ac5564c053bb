// Tests of the way from an attachment path in a message database to its stored file: the manifest
// names it, or it is not in the backup.
#include "store/AttachmentFiles.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumidex {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

// Each device path is paired with the manifest name it should become, or an empty string where it
// must be refused. The three spellings of the device's home folder all map to the same MediaDomain
// name and keep the rest of the path as it is, spaces included. Any dot, double-dot or empty
// segment gives the empty string, as do a path that names only the folder, a lookalike folder such
// as AttachmentsX, and anything outside the attachments folder.
TEST(AttachmentFiles, MessagesPathsBecomeManifestNamesOnlyInsideTheAttachmentsFolder)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"~/Library/SMS/Attachments/ab/11/G/IMG_0001.HEIC",
         "MediaDomain-Library/SMS/Attachments/ab/11/G/IMG_0001.HEIC"},
        {"/var/mobile/Library/SMS/Attachments/ab/11/G/a b.jpeg",
         "MediaDomain-Library/SMS/Attachments/ab/11/G/a b.jpeg"},
        {"/private/var/mobile/Library/SMS/Attachments/x/y.mov",
         "MediaDomain-Library/SMS/Attachments/x/y.mov"},
        {"~/Library/SMS/Attachments/../sms.db", ""},
        {"~/Library/SMS/Attachments/ab/../../../../etc/passwd", ""},
        {"~/Library/SMS/Attachments/./a.jpeg", ""},
        {"~/Library/SMS/Attachments//a.jpeg", ""},
        {"~/Library/SMS/Attachments/", ""},
        {"~/Library/SMS/StickerCache/1/s.heic", ""},
        {"/var/mobile/Library/SMS/sms.db", ""},
        {"/var/tmp/com.apple.messages/a.jpeg", ""},
        {"/etc/passwd", ""},
        {"Library/SMS/Attachments/ab/a.jpeg", ""},
        {"~/Library/SMS/AttachmentsX/a.jpeg", ""},
        {"", ""},
    };
    for (const auto& [filename, expected] : cases) {
        EXPECT_EQ(messagesAttachmentDomainPath(filename), expected) << filename;
    }
}

TEST(AttachmentFiles, WhatsAppPathsLieInTheMessageFolderOfTheChatDatabasesGroup)
{
    const std::string group = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared-ChatStorage.sqlite";
    const std::string business = "AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared-ChatStorage.sqlite";
    const std::string oldApp = "AppDomain-net.whatsapp.WhatsApp-Documents/ChatStorage.sqlite";
    // The manifest name of the chat database picks the domain. The group's own name keeps its
    // group, and the older app-domain location maps to the main app's shared group. Either way its
    // ChatStorage.sqlite part is replaced by the Message folder.
    EXPECT_EQ(whatsAppMediaDomainPath("Media/a@s.whatsapp.net/1/2/x.jpg", group),
              "AppDomainGroup-group.net.whatsapp.WhatsApp.shared-Message/Media/a@s.whatsapp.net/1/2/x.jpg");
    EXPECT_EQ(whatsAppMediaDomainPath("Media/x.jpg", business),
              "AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared-Message/Media/x.jpg");
    EXPECT_EQ(whatsAppMediaDomainPath("Media/x.jpg", oldApp),
              "AppDomainGroup-group.net.whatsapp.WhatsApp.shared-Message/Media/x.jpg");
    // Paths that start at the root, climb with double dots, hold empty or single-dot segments, or
    // are empty are refused whatever the chat database.
    for (const char* bad :
         {"/Media/x.jpg", "../ChatStorage.sqlite", "Media/../../x", "Media//x.jpg", "Media/./x", ""}) {
        EXPECT_EQ(whatsAppMediaDomainPath(bad, group), "") << bad;
    }
}

// What the manifest names and what lies in the backup under that name: a file, a folder, a link,
// a stored file that is gone or was swapped for a link on disk.
class AttachmentLocatorTest : public ::testing::TestWithParam<ManifestFormat>
{
protected:
    void SetUp() override
    {
        // The same backup is written in each manifest format the suite is instantiated with, so
        // both loaders are held to the same answers.
        BackupBuilder backup(temp / "backup", GetParam());
        found = backup.addFile("MediaDomain", "Library/SMS/Attachments/ab/11/G1/IMG_1.jpeg", "12345678");
        backup.addDirectory("MediaDomain", "Library/SMS/Attachments/ab/12/G2/folder.jpeg");
        backup.addSymbolicLink("MediaDomain", "Library/SMS/Attachments/ab/13/G3/link.jpeg", "/etc/passwd");
        const std::string swapped =
            backup.addFile("MediaDomain", "Library/SMS/Attachments/ab/14/G4/s.jpeg", "x");
        const std::string gone =
            backup.addFile("MediaDomain", "Library/SMS/Attachments/ab/15/G5/g.jpeg", "x");
        // A manifest entry whose relative path climbs out of the attachments folder; no device
        // path may reach it through the locator.
        backup.addFile("MediaDomain", "Library/SMS/Attachments/../../sms.db", "named by a hostile manifest");
        whatsAppFile = backup.addFile("AppDomainGroup-group.net.whatsapp.WhatsApp.shared",
                                      "Message/Media/447700900222@s.whatsapp.net/a/b/1.jpg", "123");
        backup.addFile("AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared", "Message/Media/b/2.jpg",
                       "1234");
        // The backup is written first so that the stored files exist. The next steps then break
        // two of them on disk while the manifest still names both: one becomes a link to the found
        // file's stored copy and one is deleted.
        backup.write();
        fs::remove(backup.storedPath(swapped));
        fs::create_symlink(backup.storedPath(found), backup.storedPath(swapped));
        fs::remove(backup.storedPath(gone));
        storedFound = backup.storedPath(found);
        // The third member is true only when the manifest is a database, matching the format the
        // backup was written in.
        files = {backup.folder(), false, GetParam() == ManifestFormat::Database};
        ASSERT_EQ(loadManifestFromFolder(backup.folder(), manifest), 0);
    }

    // Runs the locator on a fresh attachment holding just a device path and a database size. On
    // every call it checks that being in the backup and having a stored path go together.
    MessageAttachment located(const AttachmentLocator& locate, const std::string& devicePath,
                              std::uint64_t size = 0)
    {
        MessageAttachment attachment;
        attachment.devicePath = devicePath;
        attachment.size = size;
        locate(attachment);
        EXPECT_EQ(attachment.inBackup(), !attachment.path.empty()) << devicePath;
        return attachment;
    }

    TempFolder temp;
    LoadedManifest manifest;
    StoredFiles files;
    std::string found;
    std::string storedFound;
    std::string whatsAppFile;
};

TEST_P(AttachmentLocatorTest, OnlyARegularStoredFileThatTheManifestNamesIsInTheBackup)
{
    const AttachmentLocator locate = messagesAttachmentLocator(manifest.entries, files);
    const MessageAttachment file = located(locate, "~/Library/SMS/Attachments/ab/11/G1/IMG_1.jpeg");
    EXPECT_EQ(file.fileId, found);
    EXPECT_EQ(file.path, storedFound);
    // A size of zero from the database is replaced by the stored file's length, the eight bytes
    // written in SetUp, while a size the database gives is kept.
    EXPECT_EQ(file.size, 8u) << "no size from the database: the stored file's";
    EXPECT_EQ(located(locate, "/var/mobile/Library/SMS/Attachments/ab/11/G1/IMG_1.jpeg", 99).size, 99u)
        << "the database's size stays";
    // Each of these must come back with no path and no size: a folder, a link, a stored file
    // swapped for a link, a deleted stored file, a name the manifest lacks, the climbing entry, a
    // database outside the attachments folder, and a name that differs only in case.
    for (const char* absent :
         {"~/Library/SMS/Attachments/ab/12/G2/folder.jpeg", "~/Library/SMS/Attachments/ab/13/G3/link.jpeg",
          "~/Library/SMS/Attachments/ab/14/G4/s.jpeg", "~/Library/SMS/Attachments/ab/15/G5/g.jpeg",
          "~/Library/SMS/Attachments/ab/16/G6/never.jpeg", "~/Library/SMS/Attachments/../../sms.db",
          "/var/mobile/Library/SMS/sms.db", "~/Library/SMS/Attachments/ab/11/G1/img_1.jpeg"}) {
        const MessageAttachment attachment = located(locate, absent);
        EXPECT_FALSE(attachment.inBackup()) << absent;
        EXPECT_EQ(attachment.size, 0u) << absent;
    }
}

TEST_P(AttachmentLocatorTest, WhatsAppMediaIsFoundInTheChatDatabasesGroup)
{
    const AttachmentLocator group = whatsAppMediaLocator(
        manifest.entries, files, "AppDomainGroup-group.net.whatsapp.WhatsApp.shared-ChatStorage.sqlite");
    EXPECT_EQ(located(group, "Media/447700900222@s.whatsapp.net/a/b/1.jpg").fileId, whatsAppFile);
    // Each locator looks only in the group its chat database belongs to, so a relative name that
    // only the other app's group holds is not found.
    EXPECT_FALSE(located(group, "Media/b/2.jpg").inBackup()) << "the Business app's file is not this chat's";
    EXPECT_FALSE(located(group, "../Message/Media/447700900222@s.whatsapp.net/a/b/1.jpg").inBackup());
    const AttachmentLocator business = whatsAppMediaLocator(
        manifest.entries, files, "AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared-ChatStorage.sqlite");
    // The size comes from the four-byte stored file, since none was given.
    EXPECT_EQ(located(business, "Media/b/2.jpg").size, 4u);
}

// Every test of the fixture runs once per manifest format, with each instance named after its
// format.
INSTANTIATE_TEST_SUITE_P(BothManifests, AttachmentLocatorTest,
                         ::testing::Values(ManifestFormat::Mbdb, ManifestFormat::Database),
                         [](const auto& info) {
                             return info.param == ManifestFormat::Mbdb ? "Mbdb" : "Database";
                         });

} // namespace
} // namespace lumidex
