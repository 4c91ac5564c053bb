// Tests of the simulated USB device against the device library's own command-line tools, run
// as separate programs pointed at the simulator: they show that the simulator speaks the
// multiplexer, lockdownd, notification_proxy, AFC and mobilebackup2 protocols as the library
// expects, so the device link's tests can trust it.
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/SimulatedDevice.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <netinet/in.h>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace lumidex::test {
namespace {

using namespace fixtures;

// The library's tool of that name on PATH, or empty when the tools are not installed.
std::string libraryTool(const std::string& name)
{
    // With PATH unset the search list is empty, nothing is found and every test that needs the
    // tools is skipped.
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        // An empty PATH entry is skipped, and access with X_OK keeps only files this process may
        // execute.
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return {};
}

ProcessResult runTool(const SimulatedDevice& device, const std::string& name,
                      const std::vector<std::string>& arguments)
{
    // Each tool finds the simulator only through USBMUXD_SOCKET_ADDRESS, set to the simulator's
    // socket address.
    return runProcess(libraryTool(name), arguments, {{"USBMUXD_SOCKET_ADDRESS", device.socketAddress()}});
}

// Only idevicebackup2 is looked for, and the other tools are taken to come with it. GTEST_SKIP
// returns from the test body, so nothing after the macro runs.
#define REQUIRE_LIBRARY_TOOLS()                                                                              \
    if (libraryTool("idevicebackup2").empty()) {                                                             \
        GTEST_SKIP() << "the device library's tools are not installed";                                      \
    }

// A small source backup: a few files in different prefix folders, one of several blocks.
struct SourceBackup
{
    // The builder writes into the source folder with a database manifest, and every file and
    // directory is added before write is called.
    explicit SourceBackup(const TempFolder& temp)
        : builder(temp / "source", ManifestFormat::Database)
    {
        builder.manifestPlist(false);
        fileIds.push_back(builder.addFile("HomeDomain", "Library/SMS/sms.db", "messages database"));
        // 300 KiB and 17 bytes: large enough to need several blocks, with an odd remainder.
        fileIds.push_back(builder.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG",
                                          std::string(300 * 1024 + 17, 'j')));
        fileIds.push_back(builder.addFile("HomeDomain", "Library/Notes/notes.sqlite", "notes"));
        // An empty file checks that a zero-length upload arrives as an empty file.
        fileIds.push_back(
            builder.addFile("AppDomain-net.whatsapp.WhatsApp", "Documents/ChatStorage.sqlite", ""));
        builder.addDirectory("HomeDomain", "Library/SMS");
        builder.write();
    }

    std::string storedPath(const std::string& fileId) const { return builder.storedPath(fileId); }

    BackupBuilder builder;
    std::vector<std::string> fileIds;
};

// These are default options with only the source backup set; each test adds the behaviour it needs
// on top.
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
    // The default udid is printed alone on one line.
    EXPECT_EQ(result.standardOutput, SimulatedDeviceOptions().udid + "\n");
}

TEST(SimulatedDeviceTest, DetachedDeviceIsNotListed)
{
    REQUIRE_LIBRARY_TOOLS();
    SimulatedDevice device({});
    // While the device is detached the list tool prints nothing, and after reattaching it lists
    // the device again.
    device.setAttached(false);
    EXPECT_EQ(runTool(device, "idevice_id", {"-l"}).standardOutput, "");
    device.setAttached(true);
    EXPECT_EQ(runTool(device, "idevice_id", {"-l"}).standardOutput, SimulatedDeviceOptions().udid + "\n");
}

// A multiplexer client of its own, for what the tools never show: the Listen events.
class MultiplexerClient
{
public:
    // Only the port is parsed, from the text after the last colon; the host is always the loopback
    // address.
    explicit MultiplexerClient(const SimulatedDevice& device)
    {
        const std::string address = device.socketAddress();
        sockaddr_in target {};
        target.sin_family = AF_INET;
        target.sin_port =
            htons(static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1))));
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // SOCK_CLOEXEC keeps this socket out of child processes such as the tools.
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A guard against a hang, not a measurement: a missing event fails the test instead.
        const timeval guard {5, 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        // On failure the constructor throws, which fails the test that built the client.
        if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
            throw std::runtime_error("cannot connect to the simulated device");
        }
    }
    ~MultiplexerClient() { ::close(m_socket); }
    MultiplexerClient(const MultiplexerClient&) = delete;
    MultiplexerClient& operator=(const MultiplexerClient&) = delete;

    // The frame is a 16-byte header of four 32-bit fields, copied in host byte order, followed by
    // the XML. The first field counts header and XML together, so a 150-byte XML gives 166.
    void send(const std::string& messageType)
    {
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                "<key>MessageType</key><string>" +
            messageType + "</string></dict></plist>\n";
        std::string frame(16, '\0');
        const std::uint32_t fields[4] = {static_cast<std::uint32_t>(16 + xml.size()), 1, 8, 1};
        std::memcpy(frame.data(), fields, sizeof fields);
        frame += xml;
        ASSERT_EQ(::send(m_socket, frame.data(), frame.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(frame.size()));
    }

    // The next message's XML; empty when none arrived.
    std::string receive()
    {
        // A length field below 16, or a read cut off by the five-second timeout, yields an empty
        // string.
        std::uint32_t header[4] = {};
        if (!receiveAll(header, sizeof header) || header[0] < 16) {
            return {};
        }
        std::string body(header[0] - 16, '\0');
        return receiveAll(body.data(), body.size()) ? body : std::string();
    }

private:
    bool receiveAll(void* buffer, std::size_t size)
    {
        // MSG_WAITALL waits for the whole size, but the receive timeout can end the wait early;
        // the count then differs and the read counts as failed.
        return ::recv(m_socket, buffer, size, MSG_WAITALL) == static_cast<ssize_t>(size);
    }

    int m_socket = -1;
};

// No library tool is needed here, so this test runs even where the tools are not installed.
TEST(SimulatedDeviceTest, ListenersHearTheDeviceLeaveAndReturn)
{
    SimulatedDevice device({});
    MultiplexerClient listener(device);
    listener.send("Listen");
    // The first reply is the Listen result with Number 0, and the device that is already attached
    // is announced next. The match includes the newline and tab of the simulator's XML layout.
    EXPECT_NE(listener.receive().find("<key>Number</key>\n\t<integer>0</integer>"), std::string::npos);
    const std::string attached = listener.receive();
    EXPECT_NE(attached.find("<string>Attached</string>"), std::string::npos) << attached;
    EXPECT_NE(attached.find(SimulatedDeviceOptions().udid), std::string::npos);

    // Each change of attachment reaches the listener as an event, in the order of the changes.
    device.setAttached(false);
    EXPECT_NE(listener.receive().find("<string>Detached</string>"), std::string::npos);
    device.setAttached(true);
    EXPECT_NE(listener.receive().find("<string>Attached</string>"), std::string::npos);
}

TEST(SimulatedDeviceTest, AnswersValueQueriesThroughALockdownSession)
{
    REQUIRE_LIBRARY_TOOLS();
    SimulatedDeviceOptions options;
    // The typographic apostrophe checks that a non-ASCII name passes through unchanged.
    options.deviceName = "Anna’s Test Phone";
    SimulatedDevice device(options);
    const ProcessResult name = runTool(device, "ideviceinfo", {"-k", "DeviceName"});
    EXPECT_EQ(name.exitStatus, 0) << name.standardError;
    EXPECT_EQ(name.standardOutput, "Anna’s Test Phone\n");
    // With default options the backup domain reports no encryption.
    const ProcessResult encryption =
        runTool(device, "ideviceinfo", {"-q", "com.apple.mobile.backup", "-k", "WillEncrypt"});
    EXPECT_EQ(encryption.standardOutput, "false\n");
}

TEST(SimulatedDeviceTest, PairingErrorReachesTheHostAsItsLockdownError)
{
    REQUIRE_LIBRARY_TOOLS();
    // Each pairing error is paired with the number the tool prints in parentheses.
    const std::pair<const char*, const char*> cases[] = {
        {"PasswordProtected", "(-17)"},
        {"UserDeniedPairing", "(-18)"},
        {"PairingDialogResponsePending", "(-19)"},
    };
    for (const auto& [error, code] : cases) {
        SCOPED_TRACE(error);
        SimulatedDeviceOptions options;
        options.pairingError = error;
        // Each case needs a fresh simulator, since the pairing error is fixed in its options.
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
    // The sync lock answers busy twice, and a full backup must still be made.
    options.lockBusyCount = 2;
    SimulatedDevice device(options);
    std::filesystem::create_directories(temp / "target");

    const ProcessResult result = runTool(device, "idevicebackup2", {"backup", temp / "target"});

    EXPECT_EQ(result.exitStatus, 0) << result.standardOutput << result.standardError;
    EXPECT_NE(result.standardOutput.find("Backup Successful."), std::string::npos) << result.standardOutput;
    const std::string backup = temp / ("target/" + options.udid);
    for (const std::string& fileId : source.fileIds) {
        // Each file lands in a folder named after the first two characters of its file id, byte
        // for byte as stored in the source.
        EXPECT_EQ(readFile(backup + "/" + fileId.substr(0, 2) + "/" + fileId),
                  readFile(source.storedPath(fileId)));
    }
    // The manifest database arrives byte for byte as in the source.
    EXPECT_EQ(readFile(backup + "/Manifest.db"), readFile(source.builder.folder() + "/Manifest.db"));
    for (const char* name : {"Manifest.plist", "Status.plist", "Info.plist"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(backup + "/" + name)) << name;
    }
    // No Snapshot folder is left, so every staged file was moved into place.
    EXPECT_FALSE(std::filesystem::exists(backup + "/Snapshot"));
    EXPECT_TRUE(device.backupCompleted());
    for (const auto& [message, code] : device.statusResponses()) {
        // Every status the tool sent is 0, except that -13 is allowed for DLMessageDownloadFiles.
        EXPECT_TRUE(code == 0 || (message == "DLMessageDownloadFiles" && code == -13))
            << message << " " << code;
    }
}

TEST(SimulatedDeviceTest, EncryptionIsSwitchedOnAndOffWithThePassword)
{
    REQUIRE_LIBRARY_TOOLS();
    SimulatedDevice device({});
    // Encryption is switched on, then off with a wrong password that must be refused and leave it
    // on, then off with the right one. passwordChanges records each attempt in this order.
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
    // Only the missing success line and the unfinished backup are checked, not the exit status.
    EXPECT_EQ(result.standardOutput.find("Backup Successful."), std::string::npos) << result.standardOutput;
    EXPECT_FALSE(device.backupCompleted());
}

TEST(SimulatedDeviceTest, CancelOnTheDeviceAbortsTheBackup)
{
    REQUIRE_LIBRARY_TOOLS();
    TempFolder temp;
    const SourceBackup source(temp);
    SimulatedDeviceOptions options = optionsWith(source);
    // The device cancels after handing over two files.
    options.cancelAfterFiles = 2;
    SimulatedDevice device(options);
    std::filesystem::create_directories(temp / "target");

    const ProcessResult result = runTool(device, "idevicebackup2", {"backup", temp / "target"});

    EXPECT_NE(result.exitStatus, 0);
    EXPECT_NE(result.standardOutput.find("Backup Aborted."), std::string::npos) << result.standardOutput;
    EXPECT_FALSE(device.backupCompleted());
}

// The host's error status makes the device stop where a real one does: no RemoveItems after a
// failed move, which would wipe the files still in Snapshot.
TEST(SimulatedDeviceTest, FailedStatusAbortsTheBackupLikeADevice)
{
    REQUIRE_LIBRARY_TOOLS();
    TempFolder temp;
    const SourceBackup source(temp);
    SimulatedDeviceOptions options = optionsWith(source);
    SimulatedDevice device(options);
    const std::string backup = temp / ("target/" + options.udid);
    // A file where a prefix folder belongs makes the host's move fail.
    const std::string blockedPrefix = source.fileIds.front().substr(0, 2);
    writeFile(backup + "/" + blockedPrefix, "in the way");

    const ProcessResult result = runTool(device, "idevicebackup2", {"backup", temp / "target"});

    EXPECT_NE(result.standardOutput.find("Backup Failed (Error Code 104)"), std::string::npos)
        << result.standardOutput;
    const auto statuses = device.statusResponses();
    ASSERT_FALSE(statuses.empty());
    // The last status is the failed move with -ENOTDIR, and nothing followed it.
    EXPECT_EQ(statuses.back().first, "DLMessageMoveItems");
    EXPECT_EQ(statuses.back().second, -ENOTDIR);
    // The first file is still staged in Snapshot, since no RemoveItems came after the failed move.
    EXPECT_TRUE(std::filesystem::is_regular_file(backup + "/Snapshot/" + blockedPrefix + "/" +
                                                 source.fileIds.front()));
    EXPECT_FALSE(device.backupCompleted());
}

TEST(SimulatedDeviceTest, FinalErrorCodeAndDescriptionReachTheHost)
{
    REQUIRE_LIBRARY_TOOLS();
    TempFolder temp;
    const SourceBackup source(temp);
    SimulatedDeviceOptions options = optionsWith(source);
    options.finalErrorCode = 105;
    options.finalErrorDescription = "Insufficient free disk space on drive to back up";
    SimulatedDevice device(options);
    std::filesystem::create_directories(temp / "target");

    const ProcessResult result = runTool(device, "idevicebackup2", {"backup", temp / "target"});

    // The tool exits with the negated code as a byte: -105 wraps to 256 - 105 = 151. The device
    // finished its side, so backupCompleted still holds.
    EXPECT_EQ(result.exitStatus, 256 - 105);
    EXPECT_NE(result.standardOutput.find("ErrorCode 105: Insufficient free disk space on drive to back up"),
              std::string::npos)
        << result.standardOutput;
    EXPECT_TRUE(device.backupCompleted());
}

TEST(SimulatedDeviceTest, SlowDeviceWithABusyLockStillCompletes)
{
    REQUIRE_LIBRARY_TOOLS();
    TempFolder temp;
    const SourceBackup source(temp);
    SimulatedDeviceOptions options = optionsWith(source);
    // The lock answers busy three times, and the device waits 20 ms before each file.
    options.lockBusyCount = 3;
    options.delayPerFile = std::chrono::milliseconds(20);
    SimulatedDevice device(options);
    std::filesystem::create_directories(temp / "target");

    const ProcessResult result = runTool(device, "idevicebackup2", {"backup", temp / "target"});

    EXPECT_NE(result.standardOutput.find("Backup Successful."), std::string::npos) << result.standardOutput;
    EXPECT_TRUE(device.backupCompleted());
}

TEST(SimulatedDeviceTest, VanishingDeviceDropsTheBackupAndLeavesTheList)
{
    REQUIRE_LIBRARY_TOOLS();
    TempFolder temp;
    const SourceBackup source(temp);
    SimulatedDeviceOptions options = optionsWith(source);
    // The device vanishes after one file; the backup then aborts and the device leaves the list.
    options.vanishAfterFiles = 1;
    SimulatedDevice device(options);
    std::filesystem::create_directories(temp / "target");

    const ProcessResult result = runTool(device, "idevicebackup2", {"backup", temp / "target"});

    EXPECT_NE(result.standardOutput.find("Backup Aborted."), std::string::npos) << result.standardOutput;
    EXPECT_FALSE(device.backupCompleted());
    EXPECT_EQ(runTool(device, "idevice_id", {"-l"}).standardOutput, "");
}

// Streams and messages a host must not trust end the backup with an error, never a success.
TEST(SimulatedDeviceTest, UntrustworthyStreamsEndTheBackupWithAnError)
{
    REQUIRE_LIBRARY_TOOLS();
    struct Case
    {
        const char* name;
        void (*configure)(SimulatedDeviceOptions&);
        const char* expectedLine;
    };
    // The three cases are a name that is too long, a block length of 4 GiB and a message without a
    // property list. The name case fails with error 104, while the other two abort.
    const Case cases[] = {
        {"name of 70000 bytes", [](SimulatedDeviceOptions& options) { options.oversizedNameLength = 70000; },
         "Backup Failed (Error Code 104)"},
        {"block of 4 GiB", [](SimulatedDeviceOptions& options) { options.oversizedBlockLength = true; },
         "Backup Aborted."},
        {"message without a property list",
         [](SimulatedDeviceOptions& options) { options.malformedMessage = true; }, "Backup Aborted."},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Each case gets its own folder and simulator, so no state carries over between cases.
        TempFolder temp;
        const SourceBackup source(temp);
        SimulatedDeviceOptions options = optionsWith(source);
        each.configure(options);
        SimulatedDevice device(options);
        std::filesystem::create_directories(temp / "target");

        const ProcessResult result = runTool(device, "idevicebackup2", {"backup", temp / "target"});

        EXPECT_NE(result.standardOutput.find(each.expectedLine), std::string::npos) << result.standardOutput;
        // Whatever the expected line, no case may report success.
        EXPECT_EQ(result.standardOutput.find("Backup Successful."), std::string::npos);
        EXPECT_FALSE(device.backupCompleted());
    }
}

// The permissive tool carries the hostile requests out, which shows that they aim outside the
// backup folder; the statuses are recorded and the backup still completes.
TEST(SimulatedDeviceTest, HostileRequestsAimOutsideTheBackupFolder)
{
    REQUIRE_LIBRARY_TOOLS();
    TempFolder temp;
    const SourceBackup source(temp);
    SimulatedDeviceOptions options = optionsWith(source);
    // One path climbs one level above the target folder. The other starts in the device's own
    // backup folder and climbs two levels. Both reach the temp folder.
    options.hostilePaths = {"../outside", options.udid + "/../../outside-too"};
    SimulatedDevice device(options);
    std::filesystem::create_directories(temp / "target");
    // The sentinels exist only so that their removal shows the requests reached outside the backup
    // folder.
    writeFile(temp / "outside", "sentinel");
    writeFile(temp / "outside-too", "sentinel");

    const ProcessResult result = runTool(device, "idevicebackup2", {"backup", temp / "target"});

    EXPECT_NE(result.standardOutput.find("Backup Successful."), std::string::npos) << result.standardOutput;
    // Both sentinels are gone, so the tool carried out removals outside the backup folder.
    EXPECT_FALSE(std::filesystem::exists(temp / "outside"));
    EXPECT_FALSE(std::filesystem::exists(temp / "outside-too"));
    std::vector<std::string> hostileRequests;
    for (const auto& [message, code] : device.statusResponses()) {
        if (message == "DLMessageCopyItem" || message == "DLMessageRemoveItems") {
            hostileRequests.push_back(message);
        }
    }
    // This is the exact order and count of copy and remove requests that the simulator recorded.
    EXPECT_EQ(hostileRequests,
              (std::vector<std::string> {"DLMessageCopyItem", "DLMessageRemoveItems", "DLMessageCopyItem",
                                         "DLMessageRemoveItems", "DLMessageRemoveItems"}));
    EXPECT_TRUE(device.backupCompleted());
}

// Counts the entries of /proc/self/fd. The iterator's own descriptor is open during both counts,
// so the counts stay comparable.
int openDescriptorCount()
{
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    return static_cast<int>(std::distance(entries, std::filesystem::directory_iterator()));
}

// Destroying the simulator in the middle of a backup closes every connection, joins every
// thread and leaves no descriptor open.
TEST(SimulatedDeviceTest, StopsCleanlyDuringABackup)
{
    REQUIRE_LIBRARY_TOOLS();
    TempFolder temp;
    const SourceBackup source(temp);
    SimulatedDeviceOptions options = optionsWith(source);
    // Twenty seconds per file keeps the device waiting after the first file far longer than the
    // test needs to stop it.
    options.delayPerFile = std::chrono::seconds(20);
    std::filesystem::create_directories(temp / "target");
    // This is the first file's staged path, and its appearance shows that the first upload is
    // done.
    const std::string firstFile = temp /
        ("target/" + options.udid + "/Snapshot/" + source.fileIds.front().substr(0, 2) + "/" +
         source.fileIds.front());
    // These counts are taken before the simulator starts, so every thread and descriptor it opens
    // must be gone at the end.
    const int threadsBefore = threadCount(::getpid());
    const int descriptorsBefore = openDescriptorCount();
    auto device = std::make_unique<SimulatedDevice>(options);

    // Stopped while it waits after the first file, in the middle of an upload batch. The tool
    // is killed then: it spins on a connection closed between two files.
    runProcess(libraryTool("idevicebackup2"), {"backup", temp / "target"},
               {{"USBMUXD_SOCKET_ADDRESS", device->socketAddress()}}, [&device, &firstFile](int processId) {
                   // Polls every 10 ms until the first file is staged.
                   while (!std::filesystem::exists(firstFile)) {
                       std::this_thread::sleep_for(std::chrono::milliseconds(10));
                   }
                   // Destroying the simulator before killing the tool makes it stop while a
                   // connection is still open.
                   device.reset();
                   ::kill(processId, SIGKILL);
               });

    // The callback's reset left the pointer empty, so the simulator was destroyed while the tool
    // ran.
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(threadCount(::getpid()), threadsBefore);
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

TEST(SimulatedDeviceTest, ProgramPrintsItsAddressAndEndsWithItsInput)
{
    // Empty input ends the program, which prints one line with its loopback address and port.
    const ProcessResult result = runProcessWithInput(builtProgram("simdevice"), {"--delay-ms", "5"}, "");
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_TRUE(std::regex_match(result.standardOutput,
                                 std::regex("USBMUXD_SOCKET_ADDRESS=127\\.0\\.0\\.1:[0-9]+\n")))
        << result.standardOutput;
    // A missing option value or an unknown option makes the program exit with status 2.
    EXPECT_EQ(runProcessWithInput(builtProgram("simdevice"), {"--delay-ms"}, "").exitStatus, 2);
    EXPECT_EQ(runProcessWithInput(builtProgram("simdevice"), {"--no-such-option", "1"}, "").exitStatus, 2);
}

} // namespace
} // namespace lumidex::test
