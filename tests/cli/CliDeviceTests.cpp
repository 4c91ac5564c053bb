// Tests of lumidex-cli's device commands against the simulated device: the device listing, a
// device scan that shows what a scan of the same backup on disk shows, recover from a device,
// the backup password of a device that encrypts its backups, and a missing multiplexer.
#include "tests/cli/CliTestSupport.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/DemoDatabases.h"
#include "tests/fixtures/DemoMedia.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/RefusingAddress.h"
#include "tests/fixtures/SimulatedDevice.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace lumidex {
namespace {

using namespace fixtures;
using nlohmann::json;
using test::SimulatedDevice;
using test::SimulatedDeviceOptions;
namespace fs = std::filesystem;

// Stored-file paths name the folder they were read from: keep only the two-level stored name.
void dropFolders(json& value)
{
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            if ((key == "path" || key == "motionPath" || key == "audioPath") && member.is_string()) {
                const fs::path path = member.get<std::string>();
                // For example '/tmp/x/backup/ab/abcdef' becomes 'ab/abcdef'. Objects and arrays
                // are walked recursively, but the value of a matched key is replaced rather than
                // descended into.
                member = (path.parent_path().filename() / path.filename()).string();
            } else {
                dropFolders(member);
            }
        }
    } else if (value.is_array()) {
        for (json& element : value) {
            dropFolders(element);
        }
    }
}

// SetUp builds one demo backup on disk and hands it to the simulated device through options. Tests
// change options before they construct their SimulatedDevice.
class CliDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BackupBuilder backup(temp / "backup", ManifestFormat::Database);
        backup.manifestPlist(false);
        addDemoMedia(backup);
        addDemoDatabases(backup, DemoDatabaseSet::Modern);
        backup.write();
        options.backupSource = backup.folder();
    }

    ProcessResult cli(const SimulatedDevice& device, const std::vector<std::string>& arguments,
                      const std::string& input = {})
    {
        return cliAt(device.socketAddress(), arguments, input);
    }

    // Points USBMUXD_SOCKET_ADDRESS at the given address, so each run talks only to that device or
    // to the refusing address. The rest of the environment comes from cliEnvironment for the temp
    // folder.
    ProcessResult cliAt(const std::string& address, const std::vector<std::string>& arguments,
                        const std::string& input = {})
    {
        std::map<std::string, std::string> environment = cliEnvironment(temp);
        environment["USBMUXD_SOCKET_ADDRESS"] = address;
        return runProcessWithInput(builtProgram("lumidex-cli"), arguments, input, environment);
    }

    // The folders a device backup may leave in the temp backup root (none once a command ended).
    std::vector<std::string> leftDeviceFolders() const
    {
        std::vector<std::string> left;
        const fs::path work = temp / "cache/lumidex";
        // A cache folder that does not exist counts as nothing left behind.
        if (fs::exists(work)) {
            for (const auto& entry : fs::recursive_directory_iterator(work)) {
                // Any entry named after the device's udid, at any depth, counts as a leftover
                // backup folder.
                if (entry.path().filename() == options.udid) {
                    left.push_back(entry.path().string());
                }
            }
        }
        return left;
    }

    TempFolder temp;
    SimulatedDeviceOptions options;
};

// Checks that the --json listing is printed exactly as its reprint, the fields for the one device,
// the table form, and the message shown once the device is detached.
TEST_F(CliDeviceTest, DevicesListsTheConnectedDevice)
{
    options.deviceName = "Anna's iPhone";
    SimulatedDevice device(options);

    const ProcessResult listed = cli(device, {"devices", "--json"});
    ASSERT_EQ(listed.exitStatus, 0) << listed.standardError;
    EXPECT_EQ(reprinted(listed.standardOutput), listed.standardOutput);
    const json devices = json::parse(listed.standardOutput);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]["udid"], options.udid);
    EXPECT_EQ(devices[0]["result"], 0);
    EXPECT_EQ(devices[0]["name"], "Anna's iPhone");
    EXPECT_EQ(devices[0]["class"], "iPhone");
    EXPECT_EQ(devices[0]["version"], options.productVersion);
    EXPECT_EQ(devices[0]["backupEncryption"], false);

    const ProcessResult table = cli(device, {"devices"});
    ASSERT_EQ(table.exitStatus, 0) << table.standardError;
    EXPECT_NE(table.standardOutput.find("Anna's iPhone"), std::string::npos) << table.standardOutput;

    device.setAttached(false);
    const ProcessResult none = cli(device, {"devices"});
    EXPECT_EQ(none.exitStatus, 0) << none.standardError;
    EXPECT_EQ(none.standardOutput, "No devices connected.\n");
}

// Nothing answers at a RefusingAddress. Each of the three device commands must exit 1 with the
// same message, and recover must not create its output folder.
TEST_F(CliDeviceTest, WithoutMultiplexerEveryDeviceCommandSaysSo)
{
    const RefusingAddress nothingAnswers;
    const std::string& address = nothingAnswers.text();
    for (const std::vector<std::string>& arguments : {std::vector<std::string> {"devices"},
                                                      {"scan", "--device"},
                                                      {"recover", "--device", temp / "out"}}) {
        const ProcessResult result = cliAt(address, arguments);
        EXPECT_EQ(result.exitStatus, 1) << arguments[0];
        EXPECT_NE(result.standardError.find("usbmuxd cannot be reached"), std::string::npos)
            << result.standardError;
    }
    EXPECT_FALSE(fs::exists(temp / "out"));
}

// Scans the same backup through the device and from disk. The category results must match exactly,
// and the categories must match once stored paths are cut to their last two parts.
TEST_F(CliDeviceTest, DeviceScanShowsWhatTheScanOfItsBackupShows)
{
    SimulatedDevice device(options);
    const ProcessResult fromDevice = cli(device, {"scan", "--device", "--json"});
    ASSERT_EQ(fromDevice.exitStatus, 0) << fromDevice.standardError;
    const ProcessResult fromDisk = cli(device, {"scan", options.backupSource, "--json"});
    ASSERT_EQ(fromDisk.exitStatus, 0) << fromDisk.standardError;

    json deviceScan = json::parse(fromDevice.standardOutput);
    json diskScan = json::parse(fromDisk.standardOutput);
    EXPECT_EQ(deviceScan["result"], 0);
    EXPECT_EQ(deviceScan["categoryResults"], diskScan["categoryResults"]);
    dropFolders(deviceScan["categories"]);
    dropFolders(diskScan["categories"]);
    EXPECT_EQ(deviceScan["categories"], diskScan["categories"]);
    std::size_t items = 0;
    // Counts items across all categories so the equality above cannot hold on empty results alone.
    for (const auto& [name, category] : deviceScan["categories"].items()) {
        items += category.size();
    }
    EXPECT_GT(items, 10u) << "the demo backup fills the categories";

    // The backup takes the first fifth of the scale; the steps the rest.
    const std::vector<int> progress = deviceScan["progress"].get<std::vector<int>>();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 1);
    const auto backedUp = std::find(progress.begin(), progress.end(), 20);
    ASSERT_NE(backedUp, progress.end()) << deviceScan["progress"].dump();
    EXPECT_TRUE(std::is_sorted(progress.begin(), backedUp)) << deviceScan["progress"].dump();
    EXPECT_TRUE(std::all_of(backedUp, progress.end(), [](int value) { return value >= 20 && value <= 100; }))
        << deviceScan["progress"].dump();
    EXPECT_TRUE(device.backupCompleted());
    EXPECT_EQ(leftDeviceFolders(), std::vector<std::string> {}) << "the fresh backup is removed";
}

// A udid the device does not report fails with exit 1 and starts no backup.
TEST_F(CliDeviceTest, UnknownUdidIsNotConnected)
{
    SimulatedDevice device(options);
    const ProcessResult result = cli(device, {"scan", "--device", "00000000-0000000000000000"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.standardError.find("no device 00000000-0000000000000000 is connected"),
              std::string::npos)
        << result.standardError;
    EXPECT_FALSE(device.backupCompleted());
}

// Recovering only Contacts, from the device and from the backup on disk, must print the same
// output. The device run must write at least one regular file and leave no device folder.
TEST_F(CliDeviceTest, RecoverFromDeviceWritesWhatRecoverFromItsBackupWrites)
{
    SimulatedDevice device(options);
    const ProcessResult fromDevice =
        cli(device, {"recover", "--device", options.udid, temp / "device-out", "--only", "Contacts"});
    ASSERT_EQ(fromDevice.exitStatus, 0) << fromDevice.standardError;
    const ProcessResult fromDisk =
        cli(device, {"recover", options.backupSource, temp / "disk-out", "--only", "Contacts"});
    ASSERT_EQ(fromDisk.exitStatus, 0) << fromDisk.standardError;
    EXPECT_EQ(fromDevice.standardOutput, fromDisk.standardOutput);
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(temp / "device-out")) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_GT(files, 0u);
    EXPECT_EQ(leftDeviceFolders(), std::vector<std::string> {});
}

TEST_F(CliDeviceTest, EncryptingDeviceIsBackedUpWithItsPasswordAndEncryptsAgain)
{
    options.willEncrypt = true;
    options.backupPassword = "s3cret";
    SimulatedDevice device(options);

    // With a wrong password on standard input, the scan fails before any backup is taken, and
    // encryption stays on.
    const ProcessResult wrong = cli(device, {"scan", "--device", "--password-stdin"}, "wrong\n");
    EXPECT_EQ(wrong.exitStatus, 1);
    EXPECT_NE(wrong.standardError.find("password is wrong"), std::string::npos) << wrong.standardError;
    EXPECT_TRUE(device.willEncrypt());
    EXPECT_FALSE(device.backupCompleted());

    const ProcessResult right = cli(device, {"scan", "--device", "--password-stdin", "--json"}, "s3cret\n");
    ASSERT_EQ(right.exitStatus, 0) << right.standardError;
    EXPECT_TRUE(device.backupCompleted());
    EXPECT_TRUE(device.willEncrypt()) << "encryption is on again after the backup";
    // The recorded changes show the refused attempt to turn encryption off with the wrong
    // password, then turning it off and on again with the right one.
    EXPECT_EQ(device.passwordChanges(), (std::vector<std::string> {"off refused", "off ok", "on ok"}));
}

TEST_F(CliDeviceTest, DeviceGoneDuringTheBackupFailsAndLeavesNothing)
{
    // The simulated device disappears after sending three files. The scan must report the failed
    // backup and leave no partial folder behind.
    options.vanishAfterFiles = 3;
    SimulatedDevice device(options);
    const ProcessResult result = cli(device, {"scan", "--device"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.standardError.find("the device backup failed"), std::string::npos)
        << result.standardError;
    EXPECT_EQ(leftDeviceFolders(), std::vector<std::string> {});
}

} // namespace
} // namespace lumidex
