// Tests of the simulated USB device against the device library's own command-line tools, run
// as separate programs pointed at the simulator: they show that the simulator speaks the
// multiplexer, lockdownd, notification_proxy, AFC and mobilebackup2 protocols as the library
// expects, so the device link's tests can trust it.
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/SimulatedDevice.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace lumidex::test {
namespace {

using namespace fixtures;

// The library's tool of that name on PATH, or empty when the tools are not installed.
std::string libraryTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return {};
}

ProcessResult runTool(const SimulatedDevice& device, const std::string& name,
                      const std::vector<std::string>& arguments)
{
    return runProcess(libraryTool(name), arguments, {{"USBMUXD_SOCKET_ADDRESS", device.socketAddress()}});
}

#define REQUIRE_LIBRARY_TOOLS()                                                                              \
    if (libraryTool("idevicebackup2").empty()) {                                                             \
        GTEST_SKIP() << "the device library's tools are not installed";                                      \
    }

// A small source backup: a few files in different prefix folders, one of several blocks.
struct SourceBackup
{
    explicit SourceBackup(const TempFolder& temp)
        : builder(temp / "source", ManifestFormat::Database)
    {
        builder.manifestPlist(false);
        fileIds.push_back(builder.addFile("HomeDomain", "Library/SMS/sms.db", "messages database"));
        fileIds.push_back(builder.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG",
                                          std::string(300 * 1024 + 17, 'j')));
        fileIds.push_back(builder.addFile("HomeDomain", "Library/Notes/notes.sqlite", "notes"));
        fileIds.push_back(
            builder.addFile("AppDomain-net.whatsapp.WhatsApp", "Documents/ChatStorage.sqlite", ""));
        builder.addDirectory("HomeDomain", "Library/SMS");
        builder.write();
    }

    std::string storedPath(const std::string& fileId) const { return builder.storedPath(fileId); }

    BackupBuilder builder;
    std::vector<std::string> fileIds;
};

SimulatedDeviceOptions optionsWith(const SourceBackup& source)
{
    SimulatedDeviceOptions options;
    options.backupSource = source.builder.folder();
    return options;
}

TEST(SimulatedDeviceTest, IsListedByTheDeviceListTool)
{
    REQUIRE_LIBRARY_TOOLS();
    SimulatedDevice device({});
    const ProcessResult result = runTool(device, "idevice_id", {"-l"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, SimulatedDeviceOptions().udid + "\n");
}

TEST(SimulatedDeviceTest, DetachedDeviceIsNotListed)
{
    REQUIRE_LIBRARY_TOOLS();
    SimulatedDevice device({});
    device.setAttached(false);
    EXPECT_EQ(runTool(device, "idevice_id", {"-l"}).standardOutput, "");
    device.setAttached(true);
    EXPECT_EQ(runTool(device, "idevice_id", {"-l"}).standardOutput, SimulatedDeviceOptions().udid + "\n");
}

TEST(SimulatedDeviceTest, AnswersValueQueriesThroughALockdownSession)
{
    REQUIRE_LIBRARY_TOOLS();
    SimulatedDeviceOptions options;
    options.deviceName = "Anna’s Test Phone";
    SimulatedDevice device(options);
    const ProcessResult name = runTool(device, "ideviceinfo", {"-k", "DeviceName"});
    EXPECT_EQ(name.exitStatus, 0) << name.standardError;
    EXPECT_EQ(name.standardOutput, "Anna’s Test Phone\n");
    const ProcessResult encryption =
        runTool(device, "ideviceinfo", {"-q", "com.apple.mobile.backup", "-k", "WillEncrypt"});
    EXPECT_EQ(encryption.standardOutput, "false\n");
}

TEST(SimulatedDeviceTest, PairingErrorReachesTheHostAsItsLockdownError)
{
    REQUIRE_LIBRARY_TOOLS();
    const std::pair<const char*, const char*> cases[] = {
        {"PasswordProtected", "(-17)"},
        {"UserDeniedPairing", "(-18)"},
        {"PairingDialogResponsePending", "(-19)"},
    };
    for (const auto& [error, code] : cases) {
        SCOPED_TRACE(error);
        SimulatedDeviceOptions options;
        options.pairingError = error;
        SimulatedDevice device(options);
        const ProcessResult result = runTool(device, "ideviceinfo", {"-k", "DeviceName"});
        // The tool's own error exit, not a signal.
        EXPECT_EQ(result.exitStatus, 255);
        EXPECT_NE(result.standardError.find(code), std::string::npos) << result.standardError;
        EXPECT_EQ(result.standardOutput, "");
    }
}

TEST(SimulatedDeviceTest, FullBackupWritesEveryFileOfTheSource)
{
    REQUIRE_LIBRARY_TOOLS();
    TempFolder temp;
    const SourceBackup source(temp);
    SimulatedDeviceOptions options = optionsWith(source);
    options.lockBusyCount = 2;
    SimulatedDevice device(options);
    std::filesystem::create_directories(temp / "target");

    const ProcessResult result = runTool(device, "idevicebackup2", {"backup", temp / "target"});

    EXPECT_EQ(result.exitStatus, 0) << result.standardOutput << result.standardError;
    EXPECT_NE(result.standardOutput.find("Backup Successful."), std::string::npos) << result.standardOutput;
    const std::string backup = temp / ("target/" + options.udid);
    for (const std::string& fileId : source.fileIds) {
        EXPECT_EQ(readFile(backup + "/" + fileId.substr(0, 2) + "/" + fileId),
                  readFile(source.storedPath(fileId)));
    }
    EXPECT_EQ(readFile(backup + "/Manifest.db"), readFile(source.builder.folder() + "/Manifest.db"));
    for (const char* name : {"Manifest.plist", "Status.plist", "Info.plist"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(backup + "/" + name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(backup + "/Snapshot"));
    EXPECT_TRUE(device.backupCompleted());
    for (const auto& [message, code] : device.statusResponses()) {
        EXPECT_TRUE(code == 0 || (message == "DLMessageDownloadFiles" && code == -13))
            << message << " " << code;
    }
}

TEST(SimulatedDeviceTest, EncryptionIsSwitchedOnAndOffWithThePassword)
{
    REQUIRE_LIBRARY_TOOLS();
    SimulatedDevice device({});
    EXPECT_EQ(runTool(device, "idevicebackup2", {"encryption", "on", "secret"}).exitStatus, 0);
    EXPECT_TRUE(device.willEncrypt());
    EXPECT_EQ(
        runTool(device, "ideviceinfo", {"-q", "com.apple.mobile.backup", "-k", "WillEncrypt"}).standardOutput,
        "true\n");
    EXPECT_NE(runTool(device, "idevicebackup2", {"encryption", "off", "wrong"}).exitStatus, 0);
    EXPECT_TRUE(device.willEncrypt());
    EXPECT_EQ(runTool(device, "idevicebackup2", {"encryption", "off", "secret"}).exitStatus, 0);
    EXPECT_FALSE(device.willEncrypt());
    EXPECT_EQ(device.passwordChanges(), (std::vector<std::string> {"on ok", "off refused", "off ok"}));
}

TEST(SimulatedDeviceTest, BackupWhileEncryptionIsOnIsRefused)
{
    REQUIRE_LIBRARY_TOOLS();
    TempFolder temp;
    SimulatedDeviceOptions options;
    options.willEncrypt = true;
    options.backupPassword = "secret";
    SimulatedDevice device(options);
    std::filesystem::create_directories(temp / "target");
    const ProcessResult result = runTool(device, "idevicebackup2", {"backup", temp / "target"});
    EXPECT_EQ(result.standardOutput.find("Backup Successful."), std::string::npos) << result.standardOutput;
    EXPECT_FALSE(device.backupCompleted());
}

TEST(SimulatedDeviceTest, CancelOnTheDeviceAbortsTheBackup)
{
    REQUIRE_LIBRARY_TOOLS();
    TempFolder temp;
    const SourceBackup source(temp);
    SimulatedDeviceOptions options = optionsWith(source);
    options.cancelAfterFiles = 2;
    SimulatedDevice device(options);
    std::filesystem::create_directories(temp / "target");

    const ProcessResult result = runTool(device, "idevicebackup2", {"backup", temp / "target"});

    EXPECT_NE(result.exitStatus, 0);
    EXPECT_NE(result.standardOutput.find("Backup Aborted."), std::string::npos) << result.standardOutput;
    EXPECT_FALSE(device.backupCompleted());
}

} // namespace
} // namespace lumidex::test
