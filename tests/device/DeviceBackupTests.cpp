// The device backup against the simulated device: a full backup byte for byte, progress, stops,
// a vanishing device, the device's final error, the password changes around an encrypted
// device's backup, and hostile paths.
#include "device/DeviceBackup.h"
#include "device/QuitRequests.h"
#include "tests/device/SimulatedSessionTest.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/TempFolder.h"

#include <plist/plist.h>

#include <algorithm>
#include <filesystem>

namespace lumidex {
namespace {

namespace fs = std::filesystem;
using fixtures::BackupBuilder;
using fixtures::ManifestFormat;
using fixtures::readFile;
using fixtures::TempFolder;
using test::SimulatedDeviceOptions;

// The share of overall progress the backup may use; the tests expect its last report to equal 20
// and no report to exceed it.
constexpr std::int32_t share = 20;

// Each test gets fresh folders: `source` holds the backup the simulated device serves, `temp`
// holds the backup root, and `work` is where encryption notes are looked for by
// `hasEncryptionNote`.
class DeviceBackupTest : public SimulatedSessionTest
{
protected:
    // The device's backup: a handful of files in the Manifest.db layout.
    SimulatedDeviceOptions deviceWithFiles(int fileCount = 6)
    {
        BackupBuilder builder(source.path(), ManifestFormat::Database);
        builder.manifestPlist(false);
        for (int i = 0; i < fileCount; ++i) {
            // Every file has its own size and letter, so a swapped or truncated file fails the
            // byte comparison; for example, file 2 is 1000 + 7919 * 2 = 16838 bytes of 'c'.
            builder.addFile("HomeDomain", "Library/File" + std::to_string(i),
                            std::string(1000 + 7919 * i, static_cast<char>('a' + i)));
        }
        builder.write();
        SimulatedDeviceOptions options;
        // The simulated device answers the backup with the files just written below `source`.
        options.backupSource = source.path();
        return options;
    }

    // Connects and prepares a backup into root, recording the progress the caller sees.
    void connectForBackup()
    {
        // A failed assertion here returns only from this helper; the calling test goes on and
        // fails at its next check.
        ASSERT_EQ(connect(), 0);
        session.mode = backupIntoFolderMode;
        session.progressShare = share;
        session.workFolder = work.path();
        // Each value is recorded before `onProgress` runs, so a test reading `progressSeen.size()`
        // inside `onProgress` already counts the current report; with no `onProgress`, the
        // callback returns 0.
        session.progressCallback = [this](std::int32_t progress) {
            progressSeen.push_back(progress);
            return onProgress ? onProgress(progress) : 0;
        };
    }

    // The default empty password is used by the tests of unencrypted devices.
    std::int32_t backUp(const std::string& password = "") { return runBackup(session, root(), password); }

    // This fixture never creates the root; `runBackup` gets only its path.
    std::string root() const { return temp / "root"; }
    // The backup lands in a folder named after the session's udid below the root, which is why a
    // hostile udid is refused in its own test.
    std::string deviceFolder() const { return root() + "/" + session.udid; }

    TempFolder source;
    TempFolder temp;
    TempFolder work;
    std::vector<std::int32_t> progressSeen;
    // Empty unless a test installs one, so most tests only record progress.
    std::function<std::int32_t(std::int32_t)> onProgress;
};

// Every regular file below `folder`, relative to it.
std::vector<std::string> filesBelow(const std::string& folder)
{
    // A missing folder makes the iterator throw, so tests calling this on `root()` also require
    // the root to exist.
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(fs::relative(entry.path(), folder).string());
        }
    }
    // Sorting gives a stable order for comparisons and failure messages.
    std::sort(files.begin(), files.end());
    return files;
}

std::string summaryText(plist_t summary, const char* key)
{
    // A missing key or a non-string node is read as an empty string, so the test's comparison
    // fails instead of dereferencing null.
    const char* text = plist_get_string_ptr(plist_dict_get_item(summary, key), nullptr);
    return text ? text : "";
}

TEST_F(DeviceBackupTest, FullBackupBringsEveryFileAndTheSummary)
{
    const SimulatedDeviceOptions options = deviceWithFiles();
    start(options);
    connectForBackup();
    // On failure, the session's error text is printed with the result.
    ASSERT_EQ(backUp(), 0) << session.errorDescription;
    EXPECT_TRUE(device->backupCompleted());
    EXPECT_TRUE(session.idle);

    // The device writes its own status and manifest summary; every other file is the source's.
    EXPECT_TRUE(fs::exists(deviceFolder() + "/Status.plist"));
    EXPECT_TRUE(fs::exists(deviceFolder() + "/Manifest.plist"));
    // Info.plist is left out because the backup writes its own summary there, checked below;
    // Status.plist and Manifest.plist come from the device.
    for (const std::string& file : filesBelow(source.path())) {
        if (file == "Info.plist" || file == "Status.plist" || file == "Manifest.plist") {
            continue;
        }
        // Stops the test at the first missing file instead of comparing against nothing.
        ASSERT_TRUE(fs::exists(deviceFolder() + "/" + file)) << file;
        EXPECT_EQ(readFile(deviceFolder() + "/" + file), readFile(source / file)) << file;
    }
    // The staging folder must not remain after a finished backup.
    EXPECT_FALSE(fs::exists(deviceFolder() + "/Snapshot"));

    const std::string summaryXml = readFile(deviceFolder() + "/Info.plist");
    ASSERT_TRUE(summaryXml.starts_with("<?xml"));
    plist_t summary = nullptr;
    plist_from_xml(summaryXml.data(), static_cast<std::uint32_t>(summaryXml.size()), &summary);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summaryText(summary, "Device Name"), options.deviceName);
    EXPECT_EQ(summaryText(summary, "Display Name"), options.deviceName);
    EXPECT_EQ(summaryText(summary, "Product Version"), options.productVersion);
    EXPECT_EQ(summaryText(summary, "Product Type"), options.productType);
    EXPECT_EQ(summaryText(summary, "Build Version"), options.buildVersion);
    EXPECT_EQ(summaryText(summary, "Serial Number"), options.serialNumber);
    EXPECT_EQ(summaryText(summary, "Phone Number"), options.phoneNumber);
    EXPECT_EQ(summaryText(summary, "Target Identifier"), options.udid);
    EXPECT_EQ(summaryText(summary, "Unique Identifier"), "5A1B2C3D4E5F60718293A4B5C6D7E8F901234567");
    EXPECT_EQ(summaryText(summary, "Target Type"), "Device");
    EXPECT_EQ(summaryText(summary, "GUID"), "---");
    // The date is now: written as a year of this century.
    const auto dateAt = summaryXml.find("<key>Last Backup Date</key>");
    ASSERT_NE(dateAt, std::string::npos);
    EXPECT_NE(summaryXml.find("<date>20", dateAt), std::string::npos);
    plist_free(summary);

    ASSERT_FALSE(progressSeen.empty());
    // The last report must land exactly on the share, and no earlier report may overshoot it.
    EXPECT_EQ(progressSeen.back(), share);
    EXPECT_LE(*std::max_element(progressSeen.begin(), progressSeen.end()), share);
}

TEST_F(DeviceBackupTest, OversizedDeviceValuesStayOutOfTheSummary)
{
    SimulatedDeviceOptions options = deviceWithFiles(1);
    // A 100000-character name is far larger than any other summary value.
    options.deviceName = std::string(100000, 'N');
    start(options);
    connectForBackup();
    ASSERT_EQ(backUp(), 0);
    const std::string summaryXml = readFile(deviceFolder() + "/Info.plist");
    // Display Name also carries the device name, so the 10000-byte limit below fails if either
    // copy of the 100000-character name is written.
    EXPECT_EQ(summaryXml.find("<key>Device Name</key>"), std::string::npos);
    EXPECT_NE(summaryXml.find("<key>Product Version</key>"), std::string::npos);
    EXPECT_LT(summaryXml.size(), 10000u);
}

TEST_F(DeviceBackupTest, SummaryTakesTheDeviceFilesUpTo16MiB)
{
    const std::string prefs = "prefs\0bytes";
    SimulatedDeviceOptions options = deviceWithFiles(1);
    // Of the three iTunes_Control files, IC-Info.sidb is 17 MiB, over the 16 MiB limit, so only
    // iTunesPrefs is expected in "iTunes Files"; the books file goes to its own top-level key.
    options.afcFiles = {{"/iTunes_Control/iTunes/iTunesPrefs", prefs},
                        {"/Books/iBooksData2.plist", "books"},
                        {"/iTunes_Control/iTunes/IC-Info.sidb", std::string(17 * 1024 * 1024, 'x')},
                        {"/iTunes_Control/iTunes/iTunesPrefs.plist", "short"}};
    // A size the device claims but never sends is not allocated.
    options.afcAnnouncedSizes = {{"/iTunes_Control/iTunes/iTunesPrefs.plist", std::uint64_t {1} << 40}};
    start(options);
    connectForBackup();
    ASSERT_EQ(backUp(), 0);

    const std::string summaryXml = readFile(deviceFolder() + "/Info.plist");
    plist_t summary = nullptr;
    plist_from_xml(summaryXml.data(), static_cast<std::uint32_t>(summaryXml.size()), &summary);
    ASSERT_NE(summary, nullptr);
    // "(none)" tells a missing entry apart from one holding empty data.
    const auto dataOf = [](plist_t node) {
        std::uint64_t length = 0;
        const char* bytes = node ? plist_get_data_ptr(node, &length) : nullptr;
        return bytes ? std::string(bytes, length) : std::string("(none)");
    };
    plist_t files = plist_dict_get_item(summary, "iTunes Files");
    ASSERT_NE(files, nullptr);
    // Only iTunesPrefs survives: the oversized file and the file whose announced size does not
    // match its data are both left out.
    EXPECT_EQ(plist_dict_get_size(files), 1u);
    EXPECT_EQ(dataOf(plist_dict_get_item(files, "iTunesPrefs")), prefs);
    EXPECT_EQ(dataOf(plist_dict_get_item(summary, "iBooks Data 2")), "books");
    plist_free(summary);
}

TEST_F(DeviceBackupTest, StopDuringASlowBackupRemovesTheDeviceFolder)
{
    SimulatedDeviceOptions options = deviceWithFiles();
    // The delay keeps files outstanding when the stop arrives.
    options.delayPerFile = std::chrono::milliseconds(100);
    start(options);
    connectForBackup();
    onProgress = [this](std::int32_t) {
        if (progressSeen.size() == 3) {
            // `quitRequests()` yields a counter by reference; raising it on the third report asks
            // the running backup to stop.
            ++quitRequests();
        }
        return 0;
    };
    EXPECT_EQ(backUp(), deviceResult::Failed);
    EXPECT_FALSE(fs::exists(deviceFolder()));
    // Only the device's folder is removed; the root itself stays.
    EXPECT_TRUE(fs::exists(root()));
    EXPECT_TRUE(session.idle);
}

TEST_F(DeviceBackupTest, CancelOnTheDeviceStopsTheBackup)
{
    SimulatedDeviceOptions options = deviceWithFiles();
    // The device cancels by itself after one file, and the delay keeps the remaining files from
    // finishing first.
    options.cancelAfterFiles = 1;
    options.delayPerFile = std::chrono::milliseconds(200);
    start(options);
    connectForBackup();
    EXPECT_EQ(backUp(), deviceResult::Failed);
    EXPECT_FALSE(fs::exists(deviceFolder()));
}

TEST_F(DeviceBackupTest, DeviceVanishingMidFileEndsTheBackupAndLeavesNoPart)
{
    SimulatedDeviceOptions options = deviceWithFiles();
    options.vanishAfterFiles = 2;
    start(options);
    connectForBackup();
    EXPECT_EQ(backUp(), deviceResult::Failed);
    EXPECT_FALSE(fs::exists(deviceFolder()));
    // No part file survives anywhere below the root.
    EXPECT_TRUE(filesBelow(root()).empty());
}

// What a broken or hostile device sends ends the backup as a failure, with nothing kept: a file
// name past the length limit, a tiny file announced as 4 GiB, a message that is no property list.
TEST_F(DeviceBackupTest, MalformedTransfersEndTheBackupAsAFailure)
{
    const std::vector<std::function<void(SimulatedDeviceOptions&)>> misbehaviours = {
        [](SimulatedDeviceOptions& options) { options.oversizedNameLength = 0x7FFFFFFF; },
        [](SimulatedDeviceOptions& options) { options.oversizedBlockLength = true; },
        [](SimulatedDeviceOptions& options) { options.malformedMessage = true; },
    };
    // Each misbehaviour runs against a freshly started device; `SCOPED_TRACE` names the failing
    // index.
    for (std::size_t index = 0; index < misbehaviours.size(); ++index) {
        SCOPED_TRACE(index);
        SimulatedDeviceOptions options = deviceWithFiles(2);
        misbehaviours[index](options);
        start(options);
        connectForBackup();
        // Any failure code is accepted; only the cleanup is checked exactly.
        EXPECT_NE(backUp(), 0);
        EXPECT_FALSE(fs::exists(deviceFolder()));
        EXPECT_TRUE(filesBelow(root()).empty());
        // Disconnecting lets the next iteration's `connect` start from a fresh session.
        disconnectDevice(session);
    }
}

TEST_F(DeviceBackupTest, FinalErrorOfTheDeviceIsPassedOnWithItsText)
{
    SimulatedDeviceOptions options = deviceWithFiles(2);
    options.finalErrorCode = 105;
    options.finalErrorDescription = "Insufficient free disk space";
    start(options);
    connectForBackup();
    // The device's code 105 comes back negated as the result.
    EXPECT_EQ(backUp(), -105);
    EXPECT_EQ(session.errorDescription, "Insufficient free disk space");
    EXPECT_FALSE(fs::exists(deviceFolder()));
}

TEST_F(DeviceBackupTest, FinalErrorPastTheResultsRangeStaysAFailure)
{
    SimulatedDeviceOptions options = deviceWithFiles(1);
    options.finalErrorCode = -1; // sent as the largest unsigned 64-bit code
    start(options);
    connectForBackup();
    // The largest unsigned 64-bit code cannot be negated into 32 bits, so the result is capped at
    // -2147483647 and stays a failure.
    EXPECT_EQ(backUp(), -2147483647);
    EXPECT_FALSE(fs::exists(deviceFolder()));
}

TEST_F(DeviceBackupTest, EncryptedDeviceIsBackedUpAndEncryptsAgain)
{
    SimulatedDeviceOptions options = deviceWithFiles(2);
    options.willEncrypt = true;
    options.backupPassword = "secret";
    start(options);
    connectForBackup();
    ASSERT_TRUE(session.willEncrypt);
    ASSERT_EQ(backUp("secret"), 0);
    // The backup turns encryption off with the password, backs up, then turns it on again; both
    // changes succeed.
    EXPECT_EQ(device->passwordChanges(), (std::vector<std::string> {"off ok", "on ok"}));
    EXPECT_TRUE(device->willEncrypt());
    EXPECT_TRUE(session.willEncrypt);
    EXPECT_FALSE(session.encryptionToRestore);
    EXPECT_FALSE(session.encryptionLeftOff);
    // Once encryption is back on, no note about it is left in the work folder.
    EXPECT_FALSE(hasEncryptionNote(work.path(), session.udid));
    EXPECT_TRUE(fs::exists(deviceFolder() + "/Manifest.db"));
}

TEST_F(DeviceBackupTest, EncryptionTurnedOffBeforeTheScanIsTurnedOnAfterIt)
{
    SimulatedDeviceOptions options = deviceWithFiles(2);
    options.willEncrypt = true;
    options.backupPassword = "secret";
    start(options);
    connectForBackup();
    // The device page turns encryption off first; the backup then finds it off.
    ASSERT_EQ(disableBackupEncryption(session, "secret"), 0);
    EXPECT_TRUE(session.encryptionToRestore);
    EXPECT_FALSE(device->willEncrypt());
    EXPECT_TRUE(hasEncryptionNote(work.path(), session.udid));
    ASSERT_EQ(backUp("secret"), 0);
    // Only two changes in total: the backup finds encryption already off, makes no second "off",
    // and only turns it back on.
    EXPECT_EQ(device->passwordChanges(), (std::vector<std::string> {"off ok", "on ok"}));
    EXPECT_TRUE(device->willEncrypt());
    EXPECT_FALSE(hasEncryptionNote(work.path(), session.udid));
}

TEST_F(DeviceBackupTest, StoppedBackupOfAnEncryptedDeviceEncryptsAgain)
{
    SimulatedDeviceOptions options = deviceWithFiles();
    options.willEncrypt = true;
    options.backupPassword = "secret";
    options.delayPerFile = std::chrono::milliseconds(100);
    start(options);
    connectForBackup();
    onProgress = [this](std::int32_t) {
        if (progressSeen.size() == 3) {
            ++quitRequests();
        }
        return 0;
    };
    EXPECT_EQ(backUp("secret"), deviceResult::Failed);
    EXPECT_FALSE(fs::exists(deviceFolder()));
    // Even a stopped backup turns encryption back on before returning.
    EXPECT_EQ(device->passwordChanges(), (std::vector<std::string> {"off ok", "on ok"}));
    EXPECT_TRUE(device->willEncrypt());
    EXPECT_FALSE(session.encryptionLeftOff);
    EXPECT_FALSE(hasEncryptionNote(work.path(), session.udid));
}

TEST_F(DeviceBackupTest, WrongPasswordBacksUpNothingAndLeavesEncryptionOn)
{
    SimulatedDeviceOptions options = deviceWithFiles(2);
    options.willEncrypt = true;
    options.backupPassword = "secret";
    start(options);
    connectForBackup();
    EXPECT_NE(backUp("wrong"), 0);
    // The device refuses to turn encryption off, so no backup starts and nothing else changes.
    EXPECT_EQ(device->passwordChanges(), (std::vector<std::string> {"off refused"}));
    EXPECT_TRUE(device->willEncrypt());
    EXPECT_TRUE(session.willEncrypt);
    EXPECT_FALSE(fs::exists(deviceFolder()));
    EXPECT_FALSE(hasEncryptionNote(work.path(), session.udid));
}

TEST_F(DeviceBackupTest, EncryptionThatCannotBeRestoredIsReportedAndNoted)
{
    SimulatedDeviceOptions options = deviceWithFiles(4);
    options.willEncrypt = true;
    options.backupPassword = "secret";
    start(options);
    connectForBackup();
    onProgress = [this](std::int32_t) {
        if (progressSeen.size() == 2) {
            // Detaching on the second report leaves encryption off with no way to turn it back on.
            device->setAttached(false);
        }
        return 0;
    };
    EXPECT_EQ(backUp("secret"), deviceResult::Failed);
    EXPECT_EQ(device->passwordChanges(), (std::vector<std::string> {"off ok"}));
    // The session flags and the note in the work folder both record that encryption was left off
    // and still needs restoring.
    EXPECT_TRUE(session.encryptionLeftOff);
    EXPECT_TRUE(session.encryptionToRestore);
    EXPECT_TRUE(hasEncryptionNote(work.path(), session.udid));
}

TEST_F(DeviceBackupTest, HostilePathsStayInsideTheRoot)
{
    SimulatedDeviceOptions options = deviceWithFiles(2);
    // The paths climb out with "..", use an absolute path, or go through the udid folder to escape
    // the root.
    options.hostilePaths = {"../outside", "/etc/lumidex-test-x", options.udid + "/../../escaped",
                            options.udid + "/../" + options.udid + "/../../escaped2"};
    start(options);
    connectForBackup();
    // The result is ignored; the test checks only where files ended up.
    backUp();
    // Nothing was written beside the root, nor anywhere a path could lead.
    for (const std::string& file : filesBelow(temp.path())) {
        // Every file written below `temp` must lie under the root.
        EXPECT_TRUE(file.starts_with("root/")) << file;
    }
    EXPECT_FALSE(fs::exists("/etc/lumidex-test-x"));
    EXPECT_FALSE(fs::exists(temp / "outside"));
}

TEST_F(DeviceBackupTest, HostileDeviceIdentifierIsRefused)
{
    start(deviceWithFiles(1));
    connectForBackup();
    // Set after connecting, this udid would place the device folder at temp/root/../x, which is
    // temp/x.
    session.udid = "../x";
    EXPECT_EQ(backUp(), deviceResult::NotAvailable);
    EXPECT_FALSE(fs::exists(temp / "x"));
}

} // namespace
} // namespace lumidex
