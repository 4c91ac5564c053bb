// Tests of the backup reader: listing, summaries in order, current backup, work folders,
// clean-up, and the choice of the temp backup root.
#include "platform/ResultCodes.h"
#include "store/BackupReader.h"
#include "store/OldFolders.h"
#include "store/TempBackupRoot.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace lumidex {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

class BackupReaderTest : public ::testing::Test
{
protected:
    BackupReaderFolders folders() const
    {
        return {temp / "work", temp / "appdata/Apple Computer/MobileSync/Backup", temp / "tmpbackups"};
    }

    std::string root() const { return folders().backupRoot; }

    void addBackup(const std::string& name, const std::string& displayName, const std::string& date,
                   ManifestFormat format = ManifestFormat::Database)
    {
        InfoPlistFields fields;
        fields.displayName = displayName;
        fields.lastBackupDate = date;
        BackupBuilder backup(root() + "/" + name, format);
        backup.infoPlist(fields);
        backup.addFile("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", sampleSqliteHeader());
        backup.write();
    }

    static std::vector<std::string> names(const std::vector<BackupSummary>& summaries)
    {
        std::vector<std::string> result;
        for (const BackupSummary& summary : summaries) {
            result.push_back(summary.displayName);
        }
        return result;
    }

    TempFolder temp;
};

TEST_F(BackupReaderTest, ListsEveryEntryOfTheRootExceptDotNames)
{
    addBackup("b-device", "B", "2020-01-01T00:00:00Z");
    addBackup("a-device", "A", "2020-01-01T00:00:00Z");
    writeFile(root() + "/.DS_Store", "x");
    fs::create_directories(root() + "/.hidden-backup");
    writeFile(root() + "/notes.txt", "not a backup");
    BackupReader reader(folders());
    EXPECT_EQ(reader.backupFolders(),
              (std::vector<std::string> {root() + "/a-device", root() + "/b-device", root() + "/notes.txt"}));
}

TEST_F(BackupReaderTest, SummariesComeNewestFirstAndEqualDatesKeepTheListingOrder)
{
    addBackup("1", "Oldest", "2014-01-01T10:00:00Z", ManifestFormat::Mbdb);
    addBackup("2", "Twin one", "2019-06-01T12:00:00Z");
    addBackup("3", "Newest", "2021-02-03T04:05:06Z");
    addBackup("4", "Twin two", "2019-06-01T12:00:00Z");
    addBackup("5", "No date", "");
    fs::create_directories(root() + "/6-no-info-plist");
    BackupReader reader(folders());
    std::vector<BackupSummary> summaries = {BackupSummary {}};
    ASSERT_EQ(reader.readBackupSummaries(summaries), 0);
    EXPECT_EQ(names(summaries),
              (std::vector<std::string> {"Newest", "Twin one", "Twin two", "Oldest", "No date"}));
    EXPECT_EQ(summaries[0].folderPath, root() + "/3");
    EXPECT_EQ(summaries[0].lastBackupDate, "2021-02-03 04:05:06");
}

TEST_F(BackupReaderTest, AMissingOrUnreadableRootGivesAnEmptyList)
{
    BackupReader missing(folders());
    EXPECT_TRUE(missing.backupFolders().empty());
    std::vector<BackupSummary> summaries;
    EXPECT_EQ(missing.readBackupSummaries(summaries), 0);
    EXPECT_TRUE(summaries.empty());

    writeFile(root(), "a file where the root should be");
    BackupReader notAFolder(folders());
    EXPECT_TRUE(notAFolder.backupFolders().empty());
}

TEST_F(BackupReaderTest, UnreadableBackupFoldersAreLeftOut)
{
    addBackup("open", "Open", "2020-01-01T00:00:00Z");
    addBackup("closed", "Closed", "2021-01-01T00:00:00Z");
    addBackup("plist-unreadable", "Unreadable plist", "2022-01-01T00:00:00Z");
    fs::create_directories(temp / "appdata");
    fs::create_directories(temp / "tmpbackups");
    for (const std::string& path : {temp.path(), temp / "appdata", temp / "tmpbackups"}) {
        ::chmod(path.c_str(), 0777);
    }
    ::chmod((root() + "/closed").c_str(), 0);
    ::chmod((root() + "/plist-unreadable/Info.plist").c_str(), 0);

    // Codes: 0 as expected, 1 wrong summaries, 2 the unreadable root still listed something.
    const int outcome = runUnprivileged([&] {
        BackupReader reader(folders());
        std::vector<BackupSummary> summaries;
        reader.readBackupSummaries(summaries);
        if (names(summaries) != std::vector<std::string> {"Open"}) {
            return 1;
        }
        return 0;
    });
    EXPECT_EQ(outcome, 0);

    ::chmod(root().c_str(), 0);
    const int unreadableRoot = runUnprivileged([&] {
        BackupReader reader(folders());
        return reader.backupFolders().empty() ? 0 : 2;
    });
    EXPECT_EQ(unreadableRoot, 0);
}

TEST_F(BackupReaderTest, SpecialFilesInABackupNeverBlockTheReader)
{
    // A FIFO would block a plain open() for ever; the reader must refuse it at once.
    addBackup("fifo-plist", "unused", "2020-01-01T00:00:00Z");
    fs::remove(root() + "/fifo-plist/Info.plist");
    ASSERT_EQ(::mkfifo((root() + "/fifo-plist/Info.plist").c_str(), 0600), 0);
    fs::create_directories(root() + "/fifo-manifests");
    ASSERT_EQ(::mkfifo((root() + "/fifo-manifests/Manifest.mbdb").c_str(), 0600), 0);
    fs::create_directories(root() + "/fifo-database");
    ASSERT_EQ(::mkfifo((root() + "/fifo-database/Manifest.db").c_str(), 0600), 0);

    BackupReader reader(folders());
    std::vector<BackupSummary> summaries;
    reader.readBackupSummaries(summaries);
    EXPECT_TRUE(summaries.empty());
    EXPECT_EQ(reader.loadManifest(root() + "/fifo-manifests"), result::MbdbOpenFailed);
    EXPECT_EQ(reader.loadManifest(root() + "/fifo-database"), SQLITE_CANTOPEN);
}

TEST_F(BackupReaderTest, APickedFolderAndTheCurrentBackup)
{
    addBackup("picked", "Picked", "2020-01-01T00:00:00Z", ManifestFormat::Mbdb);
    BackupReader reader(folders());
    BackupSummary summary;
    ASSERT_EQ(reader.readBackupSummary(summary, root() + "/picked"), 0);
    EXPECT_EQ(summary.displayName, "Picked");
    EXPECT_EQ(summary.folderPath, root() + "/picked");

    BackupSummary untouched;
    untouched.displayName = "before";
    EXPECT_EQ(reader.readBackupSummary(untouched, root()), result::Missing) << "the root itself is no backup";
    EXPECT_EQ(untouched.displayName, "before");

    reader.setCurrentBackup(summary);
    EXPECT_EQ(reader.currentFolder(), root() + "/picked");
    EXPECT_EQ(reader.currentBackup().displayName, "Picked");
    ASSERT_EQ(reader.loadManifest(reader.currentFolder()), 0);
    EXPECT_FALSE(reader.manifestDatabaseLayout());
    EXPECT_EQ(reader.manifest().size(), 1u);
    EXPECT_EQ(reader.loadManifest(temp / "nothing-here"), result::Missing);
    EXPECT_TRUE(reader.manifest().empty()) << "the manifest list is emptied first";
}

TEST_F(BackupReaderTest, WorkFolderIsCreatedAndTemporaryFilesAreRemovedAtBothEnds)
{
    const std::string work = temp / "work/";
    const std::string decrypted = temp / "tmpbackups/lumidex_decrypted";
    writeFile(work + "tmp.jpg", "old preview");
    writeFile(work + "tmp.wav", "old preview");
    writeFile(work + "keep.txt", "not ours to delete");
    writeFile(decrypted + "/31bb7ba8914766d4ba40d6dfb6113c8b614be442", "decrypted");
    writeFile(decrypted + "/Manifest.db", "decrypted");
    writeFile(decrypted + "/sub/inner", "stays");
    {
        BackupReader reader(folders());
        EXPECT_EQ(reader.workFolder(), work);
        EXPECT_EQ(fs::status(work).permissions(), fs::perms::owner_all)
            << "copies of a person's data are private";
        EXPECT_FALSE(fs::exists(work + "tmp.jpg"));
        EXPECT_FALSE(fs::exists(work + "tmp.wav"));
        EXPECT_TRUE(fs::exists(work + "keep.txt"));
        EXPECT_FALSE(fs::exists(decrypted + "/Manifest.db"));
        EXPECT_TRUE(fs::exists(decrypted + "/sub/inner"));
        EXPECT_EQ(reader.decryptionOutputFolder(), decrypted);
        writeFile(work + "tmp.avi", "preview of this run");
        writeFile(decrypted + "/again", "decrypted in this run");
    }
    EXPECT_FALSE(fs::exists(work + "tmp.avi"));
    EXPECT_FALSE(fs::exists(decrypted + "/again"));
    EXPECT_TRUE(fs::exists(decrypted + "/sub/inner"));
}

TEST_F(BackupReaderTest, TheTempBackupRootIsChosenOnceAndCreated)
{
    BackupReaderFolders chosen = folders();
    chosen.tempBackupRoot.clear();
    addBackup("a", "A", "2024-01-01T00:00:00Z");
    BackupReader reader(chosen);
    std::vector<BackupSummary> summaries;
    reader.readBackupSummaries(summaries);
    EXPECT_FALSE(fs::exists(reader.workFolder() + "lumidex_tmp_backup"))
        << "listing and reading backups make no temp backup root";
    const std::string first = reader.chooseTempBackupRoot();
    EXPECT_TRUE(first.ends_with("lumidex_tmp_backup")) << first;
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_EQ(reader.chooseTempBackupRoot(), first);
    EXPECT_EQ(reader.decryptionOutputFolder(), first + "/lumidex_decrypted");
}

TEST_F(BackupReaderTest, LeftoversOfAnEarlierDecryptionAreRemovedWithoutChoosingAgain)
{
    BackupReaderFolders lazy = folders();
    lazy.tempBackupRoot.clear();
    const std::string leftovers = temp / "work/lumidex_tmp_backup/lumidex_decrypted";
    writeFile(leftovers + "/3d0d7e5fb2ce288813306e4d4636395e047a3d28", "a decrypted database");
    writeFile(leftovers + "/device/inner", "a device backup stays");
    {
        BackupReader reader(lazy);
        EXPECT_FALSE(fs::exists(leftovers + "/3d0d7e5fb2ce288813306e4d4636395e047a3d28"));
        EXPECT_TRUE(fs::exists(leftovers + "/device/inner"));
    }
    // Fresh roots made beside a usual one that was not ours are cleaned too, and go when empty;
    // a link or a longer name that only looks like one is passed over.
    const fs::path work = temp / "work";
    writeFile(work / "lumidex_tmp_backupAb12Cd/lumidex_decrypted/Manifest.db", "decrypted");
    writeFile(work / "lumidex_tmp_backupEf34Gh/lumidex_decrypted/Manifest.db", "decrypted");
    writeFile(work / "lumidex_tmp_backupEf34Gh/device/inner", "a device backup stays");
    writeFile(work / "lumidex_tmp_backupLonger1/lumidex_decrypted/file", "not a fresh root");
    writeFile(temp / "linked/lumidex_decrypted/file", "someone else's");
    fs::create_symlink(temp / "linked", work / "lumidex_tmp_backupIj56Kl");
    {
        BackupReader reader(lazy);
        EXPECT_FALSE(fs::exists(work / "lumidex_tmp_backupAb12Cd"));
        EXPECT_FALSE(fs::exists(work / "lumidex_tmp_backupEf34Gh/lumidex_decrypted/Manifest.db"));
        EXPECT_TRUE(fs::exists(work / "lumidex_tmp_backupEf34Gh/device/inner"));
        EXPECT_TRUE(fs::exists(work / "lumidex_tmp_backupLonger1/lumidex_decrypted/file"));
        EXPECT_TRUE(fs::exists(temp / "linked/lumidex_decrypted/file"));
    }
    // A link in the place of the root is not ours to clean through.
    fs::remove_all(temp / "work/lumidex_tmp_backup");
    writeFile(temp / "elsewhere/lumidex_decrypted/file", "someone else's");
    fs::create_symlink(temp / "elsewhere", temp / "work/lumidex_tmp_backup");
    BackupReader reader(lazy);
    EXPECT_TRUE(fs::exists(temp / "elsewhere/lumidex_decrypted/file"));
}

// Without a work folder nothing is made relative to wherever the program runs.
TEST_F(BackupReaderTest, WithoutAWorkFolderNothingIsWrittenAnywhere)
{
    BackupReaderFolders none = folders();
    none.workFolder.clear();
    none.tempBackupRoot.clear();
    writeFile(temp / "photo.jpg", std::string(sampleJpeg()));
    const fs::path before = fs::current_path();
    fs::current_path(temp.path());
    {
        BackupReader reader(none);
        EXPECT_EQ(reader.workFolder(), "");
        EXPECT_EQ(reader.chooseTempBackupRoot(), "");
        EXPECT_EQ(reader.decryptionOutputFolder(), "");
        std::string previewPath;
        EXPECT_EQ(reader.preparePreviewCopy(temp / "photo.jpg", previewPath, {}), ENOENT);
    }
    fs::current_path(before);
    EXPECT_FALSE(fs::exists(temp / "tmp.jpg"));
    EXPECT_FALSE(fs::exists(temp / tempBackupFolderName));
}

// The temp backup roots earlier builds made at volume roots under the old name lose only the
// decrypted files; a device backup keeps its root, a link is never followed, and an encryption
// note already in the new work folder is not replaced by an older one.
TEST(OldFolders, VolumeRootsAreCleanedOfDecryptedFilesOnly)
{
    TempFolder temp;
    const std::string work = temp / "cache/lumidex";
    fs::create_directories(work);
    writeFile(temp / "usb/Varnholt_tmp_backup/VarnholtBackupPath/Manifest.db", "decrypted");
    writeFile(temp / "usb/Varnholt_tmp_backup/VarnholtBackupPath/sub/inner",
              "not a file of the folder itself");
    writeFile(temp / "disk/Varnholt_tmp_backup/VarnholtBackupPath/Manifest.db", "decrypted");
    writeFile(temp / "disk/Varnholt_tmp_backupXy12Zw/VarnholtBackupPath/Manifest.db", "decrypted");
    writeFile(temp / "disk/Varnholt_tmp_backupXy12Zw/00008030-0001/Info.plist", "a device backup");
    writeFile(temp / "target/VarnholtBackupPath/Manifest.db", "someone else's");
    fs::create_directories(temp / "linked");
    fs::create_directory_symlink(temp / "target", temp / "linked/Varnholt_tmp_backup");
    const std::string note = "device-encryption-00008030-0001.note";
    writeFile(temp / ("appdata/VarnholtiOSRecovery/" + note), "older");
    writeFile(work + "/" + note, "newer");

    OldFolderPlaces places;
    places.applicationData = temp / "appdata";
    places.volumeRoots = {temp / "usb", temp / "disk", temp / "linked"};
    cleanOldFolders(places, work);

    EXPECT_FALSE(fs::exists(temp / "usb/Varnholt_tmp_backup/VarnholtBackupPath/Manifest.db"));
    EXPECT_TRUE(fs::exists(temp / "usb/Varnholt_tmp_backup/VarnholtBackupPath/sub/inner"));
    EXPECT_FALSE(fs::exists(temp / "disk/Varnholt_tmp_backup")) << "emptied, it goes";
    EXPECT_FALSE(fs::exists(temp / "disk/Varnholt_tmp_backupXy12Zw/VarnholtBackupPath"));
    EXPECT_TRUE(fs::exists(temp / "disk/Varnholt_tmp_backupXy12Zw/00008030-0001/Info.plist"));
    EXPECT_TRUE(fs::exists(temp / "target/VarnholtBackupPath/Manifest.db"));
    EXPECT_EQ(readFile(work + "/" + note), "newer");
    EXPECT_TRUE(fs::exists(temp / ("appdata/VarnholtiOSRecovery/" + note)))
        << "kept where the newer one wins";
}

TEST(PickTempBackupRoot, PrefersARoomyApplicationDataVolumeThenTheVolumeWithMostSpace)
{
    using platform::VolumeKind;
    const std::string work = "/home/someone/.cache/lumidex/";
    const std::vector<VolumeSpace> volumes = {{"/", VolumeKind::Fixed, 40},
                                              {"/mnt/usb", VolumeKind::Removable, 90},
                                              {"/mnt/nas", VolumeKind::Remote, 90},
                                              {"/dev/shm", VolumeKind::Other, 1000},
                                              {"/broken", VolumeKind::Fixed, std::nullopt}};
    struct Case
    {
        const char* name;
        std::optional<std::uint64_t> applicationDataFree;
        std::vector<VolumeSpace> volumes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"roomy", roomyVolumeBytes, volumes, work + "lumidex_tmp_backup"},
        {"one byte short", roomyVolumeBytes - 1, volumes, "/mnt/usb/lumidex_tmp_backup"},
        {"query failed", std::nullopt, volumes, "/mnt/usb/lumidex_tmp_backup"},
        {"no volume qualifies",
         5,
         {{"/dev/shm", VolumeKind::Other, 1000}, {"/", VolumeKind::Fixed, 0}},
         work + "lumidex_tmp_backup"},
        {"no volumes at all", 5, {}, work + "lumidex_tmp_backup"},
        {"root volume", 5, {{"/", VolumeKind::Fixed, 7}}, "/lumidex_tmp_backup"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pickTempBackupRoot(work, c.applicationDataFree, c.volumes), c.expected) << c.name;
    }
}

// A volume shared with other users may already hold a folder of the temp backup root's name.
// It is used only when it is ours alone; otherwise a fresh folder of ours is made beside it, and
// when nothing can be made there, the work folder's is used.
TEST(ClaimTempBackupRoot, UsesOnlyAFolderOfOursAloneAndOtherwiseMakesAFreshOne)
{
    TempFolder temp;
    const std::string work = temp / "work/";
    const auto privateFolderOfOurs = [](const std::string& path) {
        struct stat status
        { };
        return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
            status.st_uid == ::geteuid() && (status.st_mode & 07777) == 0700;
    };
    enum class Expected
    {
        Picked,
        FreshBeside,
        WorkFolders
    };
    struct Case
    {
        const char* name;
        std::function<void(const std::string& picked)> prepare;
        Expected expected;
        bool needsRoot = false;
    };
    const std::vector<Case> cases = {
        {"missing", [](const std::string&) {}, Expected::Picked},
        {"ours, others may read",
         [](const std::string& picked) {
             fs::create_directory(picked);
             ::chmod(picked.c_str(), 0755);
         },
         Expected::Picked},
        {"ours, others may write",
         [](const std::string& picked) {
             fs::create_directory(picked);
             ::chmod(picked.c_str(), 0777);
         },
         Expected::FreshBeside},
        {"a link to a folder of ours",
         [](const std::string& picked) {
             const std::string target = picked + "-target";
             fs::create_directory(target);
             ::chmod(target.c_str(), 0700);
             fs::create_directory_symlink(target, picked);
         },
         Expected::FreshBeside},
        {"a file", [](const std::string& picked) { writeFile(picked, "not a folder"); },
         Expected::FreshBeside},
        {"another user's",
         [](const std::string& picked) {
             fs::create_directory(picked);
             ::chmod(picked.c_str(), 0700);
             ASSERT_EQ(::chown(picked.c_str(), 65534, 65534), 0);
         },
         Expected::FreshBeside, true},
        {"nothing can be made there",
         [](const std::string& picked) { writeFile(fs::path(picked).parent_path(), "a file"); },
         Expected::WorkFolders},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            continue; // handing a folder to another user takes root's rights
        }
        const std::string volume = temp / ("volume " + std::string(c.name));
        fs::create_directory(volume);
        const std::string picked = volume + "/mount/lumidex_tmp_backup";
        fs::create_directory(volume + "/mount");
        if (c.expected == Expected::WorkFolders) {
            fs::remove(volume + "/mount");
        }
        c.prepare(picked);
        const std::string claimed = claimTempBackupRoot(picked, work);
        EXPECT_TRUE(privateFolderOfOurs(claimed)) << claimed;
        switch (c.expected) {
        case Expected::Picked:
            EXPECT_EQ(claimed, picked);
            break;
        case Expected::FreshBeside:
            EXPECT_NE(claimed, picked);
            EXPECT_TRUE(claimed.starts_with(picked))
                << claimed << ": named as the picked one and six characters";
            EXPECT_EQ(claimed.size(), picked.size() + 6) << claimed;
            break;
        case Expected::WorkFolders:
            EXPECT_EQ(claimed, work + "lumidex_tmp_backup");
            break;
        }
        EXPECT_EQ(claimTempBackupRoot(claimed, work), claimed) << "a folder once claimed stays";
    }
}

} // namespace
} // namespace lumidex
