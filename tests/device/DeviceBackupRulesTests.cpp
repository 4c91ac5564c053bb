// The backup's rules that need no device: progress arithmetic, the silence limit, the device
// identifier check, the encryption note, the removal of a failed backup and the multiplexer
// address.
#include "device/DeviceBackup.h"
#include "device/DeviceDiagnostics.h"
#include "device/EncryptionNote.h"
#include "device/SilenceWatch.h"
#include "platform/DeviceMultiplexer.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace lumidex {
namespace {

using fixtures::readFile;
using fixtures::TempFolder;
using fixtures::writeFile;

// The device identifier shared by the tests below; it is a plain name of letters and digits, so it
// names both the encryption note file and the backup folder under a root.
constexpr const char* udid = "5a1b2c3d4e5f60718293a4b5c6d7e8f901234567";

// A device names the paths and texts in these lines: its control characters must not steer the
// terminal, and nothing goes to standard output, which carries the command line's JSON.
TEST(DeviceDiagnostics, GoToStandardErrorWithoutTheDevicesControlCharacters)
{
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The literal is split before "b" because a hex escape takes every hex digit that follows it,
    // so "\x07b" would be read as one character. The argument holds ESC, BEL, CR and DEL.
    deviceDiagnostic("Cannot open source path '%s'.\n",
                     "a\x1b]0;title\x07"
                     "b\rc\x7f");
    // Each control character in the argument becomes '?': a, ESC, "]0;title", BEL, b, CR, c, DEL
    // gives a?]0;title?b?c?. The format string's own trailing newline is kept.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cannot open source path 'a?]0;title?b?c?'.\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    setDeviceDiagnosticsShown(false);
    ::testing::internal::CaptureStderr();
    deviceDiagnostic("silenced\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    setDeviceDiagnosticsShown(true);
}

TEST(DeviceProgress, FollowsStepsAndIgnoresJumpsOf99OrMore)
{
    struct Case
    {
        double current;
        double reported;
        double followed;
    };
    // The pairs show three rules. A rise of 99 or more is ignored, so 0 to 99 stays 0 while 0 to
    // 98.9 and 50 to 100 are followed. A report of zero or below keeps the current value. A lower
    // positive value is followed, as 80 to 20.
    for (const Case& c : {Case {0, 100, 0}, Case {0, 50, 50}, Case {50, 100, 100}, Case {0, 99, 0},
                          Case {0, 98.9, 98.9}, Case {30, 0, 30}, Case {30, -5, 30}, Case {80, 20, 20}}) {
        EXPECT_DOUBLE_EQ(followedProgress(c.current, c.reported), c.followed)
            << c.current << " -> " << c.reported;
    }
}

TEST(DeviceProgress, GivesTheWholePartOfTheCallersShare)
{
    EXPECT_EQ(progressForShare(20, 55.5), 11);
    EXPECT_EQ(progressForShare(20, 100.0), 20);
    EXPECT_EQ(progressForShare(20, 0.0), 0);
    EXPECT_EQ(progressForShare(100, 99.9), 99);
}

TEST(DeviceSilence, CountsTimeSinceTheLastMessageNotPolls)
{
    using namespace std::chrono_literals;
    // Time is passed in explicitly from the clock's epoch, so the test never waits.
    const auto start = SilenceWatch::Clock::time_point {};
    SilenceWatch silence(130s, start);
    // Four receives of 30 s with their pauses stay below the limit; the fifth passes it.
    EXPECT_FALSE(silence.exceeded(start + 4 * 32s));
    EXPECT_TRUE(silence.exceeded(start + 5 * 32s));
    // A message restarts the count from that moment: 129 s after it is still within the limit, and
    // 131 s is past it. Exactly 130 s is not checked.
    silence.heard(start + 5 * 32s);
    EXPECT_FALSE(silence.exceeded(start + 5 * 32s + 129s));
    EXPECT_TRUE(silence.exceeded(start + 5 * 32s + 131s));
}

TEST(DeviceIdentifier, OnlyPlainNamesCanBecomePaths)
{
    // A hyphen is accepted, and so is a single character.
    for (const char* good : {udid, "00008030-001A2B3C4D5E6F70", "A"}) {
        EXPECT_TRUE(isPlainDeviceIdentifier(good)) << good;
    }
    // Rejected inputs cover the empty string, dots anywhere, either slash, a leading dot,
    // whitespace, a newline and an overlong name.
    for (const char* bad : {"", "..", "../x", "a/b", "a\\b", ".hidden", "a b", "a\nb", "x..",
                            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
        EXPECT_FALSE(isPlainDeviceIdentifier(bad)) << bad;
    }
}

TEST(EncryptionNote, HoldsOnlyTheDeviceAndTheTimeForTheUserAlone)
{
    TempFolder work;
    EXPECT_FALSE(hasEncryptionNote(work.path(), udid));
    ASSERT_TRUE(writeEncryptionNote(work.path(), udid));
    EXPECT_TRUE(hasEncryptionNote(work.path(), udid));
    // Notes are looked up by identifier, so another device finds none.
    EXPECT_FALSE(hasEncryptionNote(work.path(), "0000"));

    const std::string path = work / (std::string("device-encryption-") + udid + ".note");
    struct stat info
    { };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Only the owner may read or write the note.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string text = readFile(path);
    // The first line is the identifier. The size limit leaves room only for a short time after it.
    EXPECT_EQ(text.substr(0, text.find('\n')), udid);
    EXPECT_LT(text.size(), 80u);

    removeEncryptionNote(work.path(), udid);
    EXPECT_FALSE(hasEncryptionNote(work.path(), udid));
}

TEST(EncryptionNote, NeverWritesThroughALinkOrOutsideTheWorkFolder)
{
    TempFolder work;
    const std::string target = work / "target";
    writeFile(target, "kept");
    const std::string note = work / (std::string("device-encryption-") + udid + ".note");
    // A link stands where the note would go. Writing must fail rather than follow it, and the
    // target must keep its text.
    ASSERT_EQ(::symlink(target.c_str(), note.c_str()), 0);
    EXPECT_FALSE(writeEncryptionNote(work.path(), udid));
    EXPECT_EQ(readFile(target), "kept");

    // An identifier that escapes the folder is refused, and so is an empty work folder.
    EXPECT_FALSE(writeEncryptionNote(work.path(), "../escape"));
    EXPECT_FALSE(writeEncryptionNote("", udid));
    EXPECT_FALSE(std::filesystem::exists(work / "escape.note"));
}

TEST(FailedBackup, RemovesTheDeviceFolderOnly)
{
    TempFolder root;
    writeFile(root / (std::string(udid) + "/Snapshot/ab/abcdef"), "part");
    writeFile(root / "other/keep", "keep");
    DeviceSession session;
    session.udid = udid;
    // The folder to remove is chosen from session.udid under the root, and the sibling folder is
    // left alone.
    removeFailedBackup(session, root.path());
    EXPECT_FALSE(std::filesystem::exists(root / udid));
    EXPECT_TRUE(std::filesystem::exists(root / "other/keep"));
}

TEST(FailedBackup, NeverFollowsALinkNorAHostileIdentifier)
{
    TempFolder root;
    TempFolder outside;
    writeFile(outside / "precious", "keep");
    // The device folder is a link to a folder outside the root, whose contents must survive the
    // removal.
    ASSERT_EQ(::symlink(outside.path().c_str(), (root / udid).c_str()), 0);
    writeFile(root / "sub/file", "keep");

    DeviceSession session;
    session.udid = udid;
    removeFailedBackup(session, root.path());
    EXPECT_EQ(readFile(outside / "precious"), "keep");

    // Each hostile identifier is tried against two roots, and sub/file must survive every attempt.
    for (const char* hostile : {"..", "../..", "sub/..", "./sub", "sub/"}) {
        session.udid = hostile;
        removeFailedBackup(session, root / "sub");
        removeFailedBackup(session, root.path());
    }
    EXPECT_EQ(readFile(root / "sub/file"), "keep");
    EXPECT_EQ(readFile(outside / "precious"), "keep");
}

TEST(FailedBackup, ClearingLeavesFoldersAndDotFiles)
{
    TempFolder root;
    const std::string folder = root / udid;
    writeFile(folder + "/Manifest.db", "x");
    writeFile(folder + "/.keep", "x");
    writeFile(folder + "/ab/abcdef", "x");
    writeFile(folder + "/Snapshot/Status.plist", "x");
    DeviceSession session;
    session.backupFolder = folder;
    // Clearing works from session.backupFolder and returns 0 here. It removes Manifest.db and the
    // Snapshot folder but keeps the dot file and the two-letter folder ab with its file.
    EXPECT_EQ(clearBackupFolder(session), 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/Manifest.db"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Snapshot"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/.keep"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/ab/abcdef"));
}

TEST(Multiplexer, ReadsTheAddressAsTheDeviceLibraryDoes)
{
    struct Case
    {
        const char* value;
        const char* host;
        const char* port;
        const char* socketPath;
    };
    // An unset or empty value uses the default socket path. host:port gives a TCP address with no
    // socket path, and brackets around an IPv6 host are stripped. A UNIX: prefix gives a socket
    // path. A port of 0, above 65535, non-numeric or missing falls back to the default socket.
    for (const Case& c :
         {Case {nullptr, "", "", "/var/run/usbmuxd"}, Case {"", "", "", "/var/run/usbmuxd"},
          Case {"127.0.0.1:27015", "127.0.0.1", "27015", ""}, Case {"[::1]:27015", "::1", "27015", ""},
          Case {"UNIX:/tmp/mux", "", "", "/tmp/mux"}, Case {"localhost:0", "", "", "/var/run/usbmuxd"},
          Case {"localhost:65536", "", "", "/var/run/usbmuxd"},
          Case {"localhost:port", "", "", "/var/run/usbmuxd"},
          Case {"no-port", "", "", "/var/run/usbmuxd"}}) {
        const platform::MultiplexerAddress address = platform::multiplexerAddress(c.value);
        // A null pointer cannot be streamed as text, so the failure message shows "(unset)"
        // instead.
        const std::string shown = c.value ? c.value : "(unset)";
        EXPECT_EQ(address.host, c.host) << shown;
        EXPECT_EQ(address.port, c.port) << shown;
        EXPECT_EQ(address.socketPath, c.socketPath) << shown;
    }
}

} // namespace
} // namespace lumidex
