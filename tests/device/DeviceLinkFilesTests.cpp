// Tests of the file operations the device asks for during a backup, over a scripted link:
// uploads and downloads in the raw framing, listing, folders, moves, removals, copies and free
// space, with hostile paths, cut-short transfers and a disk that fills up.
#include "device/DeviceLinkFiles.h"
#include "device/QuitRequests.h"
#include "tests/device/ScriptedChannel.h"
#include "tests/fixtures/FileSizeLimit.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace lumidex {
namespace {

using namespace devicetest;
using namespace fixtures;
namespace fs = std::filesystem;

// A message array: its name followed by the arguments, which it takes over.
template <typename... Arguments>
Plist message(const char* name, Arguments... arguments)
{
    // The name goes first; the fold expression then appends the arguments in the order they are
    // given.
    plist_t array = plist_new_array();
    plist_array_append_item(array, plist_new_string(name));
    (plist_array_append_item(array, arguments), ...);
    return Plist(array);
}

plist_t stringArray(std::initializer_list<std::string> items)
{
    plist_t array = plist_new_array();
    for (const std::string& item : items) {
        plist_array_append_item(array, plist_new_string(item.c_str()));
    }
    return array;
}

plist_t string(const std::string& text)
{
    return plist_new_string(text.c_str());
}

Plist uploadMessage()
{
    // The message gets a dict, a real and a uint after its name; with only the dict, the receive
    // does nothing, as the last test shows.
    return message("DLMessageUploadFiles", plist_new_dict(), plist_new_real(10.0), plist_new_uint(0));
}

std::string patterned(std::size_t size)
{
    // Byte i is (i * 131 + i / 251) & 0xFF; for example, i = 300 gives (39300 + 1) & 0xFF = 133.
    // The i / 251 term breaks the 256-byte period, so a misplaced block changes the content.
    std::string data(size, '\0');
    for (std::size_t index = 0; index < size; ++index) {
        data[index] = static_cast<char>((index * 131 + index / 251) & 0xFF);
    }
    return data;
}

std::uint64_t uintValue(plist_t node)
{
    // The value stays 0 when nothing can be read from the node.
    std::uint64_t value = 0;
    plist_get_uint_val(node, &value);
    return value;
}

std::string stringOf(plist_t node)
{
    const char* text = node ? plist_get_string_ptr(node, nullptr) : nullptr;
    return text ? text : "";
}

std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    // Only one level is read, and only names, so the result shows what was added or replaced
    // beside them.
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A backup root with a sentinel folder beside it that no operation may touch, reached from the
// root through a folder link and a file link.
class DeviceLinkFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The quit counter outlives each test, so it is reset before tests that count stop
        // requests.
        quitRequests() = 0;
        fs::create_directories(root + "/dev/Snapshot");
        writeFile(outside + "/secret", "keep me");
        // The root reaches the sentinel through a folder link (`escape`) and a file link
        // (`linkfile`); any operation following either would touch `outside`.
        fs::create_directory_symlink(outside, root + "/escape");
        fs::create_symlink(outside + "/secret", root + "/linkfile");
    }
    // Resetting here keeps a stop request from one test out of the next.
    void TearDown() override { quitRequests() = 0; }

    void expectOutsideUntouched() const
    {
        // Nothing may appear beside the root, and the sentinel folder must still hold only its one
        // file with its original text.
        EXPECT_EQ(namesIn(temp.path()), (std::set<std::string> {"outside", "root"}));
        EXPECT_EQ(namesIn(outside), std::set<std::string> {"secret"});
        EXPECT_EQ(readFile(outside + "/secret"), "keep me");
        // The links must still be links, neither followed nor replaced.
        EXPECT_TRUE(fs::is_symlink(root + "/escape"));
        EXPECT_TRUE(fs::is_symlink(root + "/linkfile"));
    }

    TempFolder temp;
    // Both paths are built from `temp`, which is declared earlier and is therefore already
    // constructed when they are initialised.
    std::string root = temp / "root";
    std::string outside = temp / "outside";
    ScriptedChannel channel;
};

TEST_F(DeviceLinkFilesTest, UploadWritesSeveralFilesOfSeveralBlocks)
{
    const std::string first = patterned(100000);
    const std::string second = patterned(5);
    channel.incoming = uploadedFile("dev/Snapshot/one", first, 40000) +
        uploadedFile("dev/Snapshot/two", second, 2) + uploadedFile("dev/Snapshot/empty", {}, 1) +
        bigEndian(0);
    receiveFilesFromDevice(channel, root, uploadMessage().get());

    EXPECT_EQ(readFile(root + "/dev/Snapshot/one"), first);
    EXPECT_EQ(readFile(root + "/dev/Snapshot/two"), second);
    EXPECT_EQ(readFile(root + "/dev/Snapshot/empty"), "");
    EXPECT_TRUE(channel.allReceived());
    // Each receive asks for at most 32768 bytes, whatever size the stream announces.
    EXPECT_LE(channel.largestReceive, 32768U);
    // Uploads send no stream data back; the only reply is a single status.
    EXPECT_TRUE(channel.sent.empty());
    ASSERT_EQ(channel.statuses.size(), 1U);
    EXPECT_EQ(channel.statuses[0].code, 0);
    EXPECT_FALSE(channel.statuses[0].text);
    EXPECT_EQ(plist_get_node_type(channel.statuses[0].value.get()), PLIST_DICT);
    EXPECT_EQ(quitRequests(), 0);
}

TEST_F(DeviceLinkFilesTest, UploadTakesAnErrorBlockAfterDataAsTheEndOfTheFile)
{
    // Each file starts with two names; the second one, here "dev/kept", is the path under the
    // root.
    const std::string names = streamName("x") + streamName("dev/kept");
    // An error block (0x0B) after data only ends the first file; before any data, it reports the
    // device's error text for the second file.
    channel.incoming = names + streamBlock(0x0C, "data") + streamBlock(0x0B, "end") + streamName("y") +
        streamName("dev/failed") + streamBlock(0x0B, "cannot read it") + bigEndian(0);
    ::testing::internal::CaptureStderr();
    receiveFilesFromDevice(channel, root, uploadMessage().get());
    const std::string printed = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(readFile(root + "/dev/kept"), "data");
    // The text of an error block that only ends a file is not printed.
    EXPECT_EQ(printed.find("end"), std::string::npos);
    EXPECT_NE(printed.find("Received an error message from device: cannot read it"), std::string::npos);
    EXPECT_EQ(channel.statuses.at(0).code, 0);
}

TEST_F(DeviceLinkFilesTest, UploadAcceptsNamesOf4096BytesAndEndsAtLongerOnes)
{
    std::string longest;
    // 2045 pairs of "./" make 4090 bytes; "dev/ab" brings the name to exactly 4096 bytes, which
    // still resolves to dev/ab.
    while (longest.size() < 4090) {
        longest += "./";
    }
    longest += "dev/ab";
    ASSERT_EQ(longest.size(), 4096U);
    channel.incoming = uploadedFile(longest, "long", 3) + bigEndian(0);
    receiveFilesFromDevice(channel, root, uploadMessage().get());
    EXPECT_EQ(readFile(root + "/dev/ab"), "long");
    EXPECT_EQ(channel.statuses.at(0).code, 0);

    ScriptedChannel tooLong;
    tooLong.incoming =
        uploadedFile("." + longest, "long", 3) + uploadedFile("dev/after", "x", 1) + bigEndian(0);
    ::testing::internal::CaptureStderr();
    receiveFilesFromDevice(tooLong, root, uploadMessage().get());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("too large filename length (4097)"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(root + "/dev/after"));
    EXPECT_EQ(tooLong.statuses.at(0).code, -ENAMETOOLONG);
}

TEST_F(DeviceLinkFilesTest, UploadDeletesAFileWhenTheDeviceGoesInsideIt)
{
    // The cut file announces a 1001-byte block, but only a code byte and 10 data bytes arrive.
    channel.incoming = uploadedFile("dev/whole", "complete", 8) + streamName("x") + streamName("dev/cut") +
        bigEndian(1001) + '\x0C' + std::string(10, 'd');
    // The device is reported gone, so the cut is handled as a vanished device, and the finished
    // file before it stays.
    channel.present = false;
    receiveFilesFromDevice(channel, root, uploadMessage().get());

    EXPECT_EQ(readFile(root + "/dev/whole"), "complete");
    EXPECT_FALSE(fs::exists(root + "/dev/cut"));
    // A vanished device also asks the backup to stop.
    EXPECT_EQ(quitRequests(), 1);
    ASSERT_EQ(channel.statuses.size(), 1U);
    EXPECT_NE(channel.statuses[0].code, 0);
}

TEST_F(DeviceLinkFilesTest, UploadOfAHugeAnnouncedBlockEndsWhenTheDataStops)
{
    channel.emptyReceivesBeforeGone = 1000; // the device stays, it only stops sending
    // 0xFFFFFFFF announces about 4 GiB for four bytes of data; with receives capped at 32768
    // bytes, the announced size is never allocated.
    channel.incoming = streamName("x") + streamName("dev/tiny") + bigEndian(0xFFFFFFFF) + '\x0C' + "tiny";
    receiveFilesFromDevice(channel, root, uploadMessage().get());

    EXPECT_LE(channel.largestReceive, 32768U);
    EXPECT_FALSE(fs::exists(root + "/dev/tiny"));
    ASSERT_EQ(channel.statuses.size(), 1U);
    EXPECT_EQ(channel.statuses[0].code, -ETIMEDOUT);
    // A device that stays attached but goes silent times out and ends the backup.
    EXPECT_EQ(quitRequests(), 1) << "the silent device ends the backup";
}

// An attached device that stops sending is waited for up to the backup's silence limit (130 s,
// five receives of 30 s), wherever in the stream it stops: between files as inside one. Then
// the transfer fails, the part of the file is deleted and the backup is asked to stop.
TEST_F(DeviceLinkFilesTest, UploadGivesASilentDeviceTheSameLimitBetweenAndInsideFiles)
{
    const std::string whole = uploadedFile("dev/whole", "complete", 8);
    const std::string cutNames = whole + streamName("x") + streamName("dev/cut");
    struct Case
    {
        const char* where;
        std::string incoming;
    };
    // Each case stops at a different point after a finished file; "inside a name" announces 19
    // bytes but sends only 11, and "inside a block's length" sends 2 of the 4 length bytes.
    const Case cases[] = {
        {"between files", whole},
        {"inside a name", whole + bigEndian(19) + "/var/mobile"},
        {"before the first block", cutNames},
        {"inside a block's length", cutNames + bigEndian(1001).substr(0, 2)},
        {"inside a block", cutNames + bigEndian(1001) + '\x0C' + std::string(10, 'd')},
        {"between blocks", cutNames + streamBlock(0x0C, "part")},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.where);
        // The counter and the dev folder are reset so each case starts as a fresh test.
        quitRequests() = 0;
        fs::remove_all(root + "/dev");
        fs::create_directories(root + "/dev");
        ScriptedChannel silent;
        silent.emptyReceivesBeforeGone = 1000; // attached, only silent
        silent.incoming = each.incoming;
        receiveFilesFromDevice(silent, root, uploadMessage().get());

        // Five empty receives are taken at each stopping point before the transfer gives up.
        EXPECT_EQ(silent.emptyReceives(), 5U);
        EXPECT_EQ(readFile(root + "/dev/whole"), "complete");
        EXPECT_FALSE(fs::exists(root + "/dev/cut")) << "a part is never kept as a file";
        ASSERT_EQ(silent.statuses.size(), 1U);
        EXPECT_EQ(silent.statuses[0].code, -ETIMEDOUT);
        EXPECT_EQ(quitRequests(), 1);
    }
}

// A closed link is no silence: with the device still listed the transfer ends at the first
// empty receive.
TEST_F(DeviceLinkFilesTest, UploadEndsAtOnceWhenTheLinkClosesUnderAListedDevice)
{
    channel.emptyReceivesBeforeGone = 1000;
    // The link closes once the scripted bytes run out, while the device stays listed.
    channel.closesAtEnd = true;
    channel.incoming =
        streamName("x") + streamName("dev/cut") + bigEndian(1001) + '\x0C' + std::string(10, 'd');
    receiveFilesFromDevice(channel, root, uploadMessage().get());

    // A closed link ends the transfer at the first empty receive, without waiting out the silence
    // limit.
    EXPECT_EQ(channel.emptyReceives(), 1U);
    EXPECT_FALSE(fs::exists(root + "/dev/cut"));
    ASSERT_EQ(channel.statuses.size(), 1U);
    EXPECT_EQ(channel.statuses[0].code, -EIO);
    // Unlike silence, a closed link does not ask the backup to stop.
    EXPECT_EQ(quitRequests(), 0);
}

// A pause inside a file that stays within the limit is waited out like one between files.
TEST_F(DeviceLinkFilesTest, UploadWaitsOutAPauseInsideAFileWithinTheLimit)
{
    // A 9-byte block (code plus "first ha") is split after "firs", so the pause falls inside a
    // block.
    const std::string before = streamName("x") + streamName("dev/paused") + bigEndian(9) + '\x0C' + "firs";
    channel.incoming =
        before + "t ha" + streamBlock(0x0C, "lf, second half") + streamBlock(0x00, {}) + bigEndian(0);
    // Two pauses of 4 empty receives each, one inside the file and one before the final
    // zero-length name; each stays below the 5-receive limit, for 8 in total.
    channel.pauses = {{before.size(), 4}, {channel.incoming.size() - 4, 4}};
    channel.emptyReceivesBeforeGone = 1000;
    receiveFilesFromDevice(channel, root, uploadMessage().get());

    EXPECT_EQ(channel.emptyReceives(), 8U);
    EXPECT_TRUE(channel.allReceived());
    EXPECT_EQ(readFile(root + "/dev/paused"), "first half, second half");
    ASSERT_EQ(channel.statuses.size(), 1U);
    EXPECT_EQ(channel.statuses[0].code, 0);
    EXPECT_EQ(quitRequests(), 0);
}

TEST_F(DeviceLinkFilesTest, UploadThatCannotWriteFailsTheTransferAndKeepsNoPart)
{
    channel.incoming =
        uploadedFile("dev/big", patterned(70000), 32768) + uploadedFile("dev/next", "x", 1) + bigEndian(0);
    {
        // The size limit covers only this block and is lifted before the checks run; the
        // 70000-byte file passes 40000 bytes and the write fails with EFBIG.
        const FileSizeLimit fullDisk(40000);
        receiveFilesFromDevice(channel, root, uploadMessage().get());
    }
    EXPECT_FALSE(fs::exists(root + "/dev/big"));
    // A write failure ends the whole transfer, so the next file is never written.
    EXPECT_FALSE(fs::exists(root + "/dev/next"));
    ASSERT_EQ(channel.statuses.size(), 1U);
    EXPECT_EQ(channel.statuses[0].code, -EFBIG);
    EXPECT_TRUE(channel.statuses[0].text.has_value());

    ScriptedChannel noFolder;
    // Writing into a folder that does not exist fails at opening, which gives code -6.
    noFolder.incoming = uploadedFile("dev/missing/file", "data", 4) + bigEndian(0);
    ::testing::internal::CaptureStderr();
    receiveFilesFromDevice(noFolder, root, uploadMessage().get());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("for writing"), std::string::npos);
    EXPECT_EQ(noFolder.statuses.at(0).code, -6);
}

// Paths that lead out of the root, name the root or pass a link; "" is left out of uploads,
// where an empty name marks the end of the batch.
const std::string hostileDevicePaths[] = {
    "../x", "a/../../x", "/etc/passwd", "a//../../x", "",
    ".",    "escape/x",  "escape",      "linkfile",   "dev/../../outside/secret"};

TEST_F(DeviceLinkFilesTest, UploadDropsFilesForHostilePathsAndStaysInStep)
{
    for (const std::string& path : hostileDevicePaths) {
        // The empty path is skipped because an empty name would end the batch rather than test a
        // path.
        if (path.empty()) {
            continue;
        }
        ScriptedChannel hostile;
        hostile.incoming =
            uploadedFile(path, "evil", 2) + uploadedFile("dev/after", "good", 4) + bigEndian(0);
        receiveFilesFromDevice(hostile, root, uploadMessage().get());
        // The file after the hostile one is still written, so the hostile file's bytes were read
        // and dropped, and the stream stayed in step.
        EXPECT_EQ(readFile(root + "/dev/after"), "good") << path;
        EXPECT_EQ(hostile.statuses.at(0).code, -EPERM) << path;
        // Removing the file lets the next path's check start from nothing.
        fs::remove(root + "/dev/after");
    }
    expectOutsideUntouched();
}

TEST_F(DeviceLinkFilesTest, EveryOtherOperationRefusesHostilePaths)
{
    writeFile(root + "/dev/file", "mine");
    // One channel collects all eight replies per path: download, list, create, move out, move in,
    // remove, copy from and copy to.
    for (const std::string& path : hostileDevicePaths) {
        ScriptedChannel hostile;
        sendFilesToDevice(hostile, root, message("DLMessageDownloadFiles", stringArray({path})).get());
        // The sentinel's text must never be sent, which shows no download read it through a link.
        EXPECT_EQ(hostile.sent.find("keep me"), std::string::npos) << path;
        listFolderForDevice(hostile, root, message("DLContentsOfDirectory", string(path)).get());
        createFolderForDevice(hostile, root, message("DLMessageCreateDirectory", string(path)).get());
        plist_t moveOut = plist_new_dict();
        plist_dict_set_item(moveOut, "dev/file", string(path));
        moveItemsForDevice(hostile, root, message("DLMessageMoveItems", moveOut).get());
        plist_t moveIn = plist_new_dict();
        plist_dict_set_item(moveIn, path.c_str(), string("dev/taken"));
        moveItemsForDevice(hostile, root, message("DLMessageMoveItems", moveIn).get());
        removeItemsForDevice(hostile, root, message("DLMessageRemoveItems", stringArray({path})).get());
        copyItemForDevice(hostile, root,
                          message("DLMessageCopyItem", string(path), string("dev/copy")).get());
        copyItemForDevice(hostile, root,
                          message("DLMessageCopyItem", string("dev/file"), string(path)).get());

        ASSERT_EQ(hostile.statuses.size(), 8U) << path;
        // The download answers with status -13 and an entry for the path whose error code is
        // -EPERM, stored as an unsigned 64-bit value.
        EXPECT_EQ(hostile.statuses[0].code, -13) << path;
        plist_t error = plist_dict_get_item(hostile.statuses[0].value.get(), path.c_str());
        EXPECT_EQ(uintValue(plist_dict_get_item(error, "DLFileErrorCode")),
                  static_cast<std::uint64_t>(-EPERM));
        // The refused listing returns an empty dict.
        EXPECT_EQ(plist_dict_get_size(hostile.statuses[1].value.get()), 0U) << path;
        for (std::size_t index = 1; index < hostile.statuses.size(); ++index) {
            EXPECT_EQ(hostile.statuses[index].code, -EPERM) << path << " reply " << index;
            EXPECT_TRUE(hostile.statuses[index].text.has_value()) << path << " reply " << index;
        }
        // The moves and copies that name dev/file as a source must leave it in place and produce
        // nothing at the target.
        EXPECT_EQ(readFile(root + "/dev/file"), "mine") << path;
        EXPECT_FALSE(fs::exists(root + "/dev/taken")) << path;
        EXPECT_FALSE(fs::exists(root + "/dev/copy")) << path;
    }
    expectOutsideUntouched();
}

TEST_F(DeviceLinkFilesTest, DownloadSendsFilesInBlocksAndAnEmptyFileAsItsEndOnly)
{
    const std::string data = patterned(40000);
    writeFile(root + "/dev/Status.plist", data);
    writeFile(root + "/dev/empty", "");
    sendFilesToDevice(channel, root,
                      message("DLMessageDownloadFiles", stringArray({"dev/Status.plist", "dev/empty"}),
                              plist_new_dict(), plist_new_real(0.0))
                          .get());

    // 40000 bytes go out as one 32768-byte block and one of 7232 bytes, then an empty 0x00 block
    // ends the file; the empty file gets only that end marker.
    const std::string expected = streamName("dev/Status.plist") + streamBlock(0x0C, data.substr(0, 32768)) +
        streamBlock(0x0C, data.substr(32768)) + streamBlock(0x00, {}) + streamName("dev/empty") +
        bigEndian(1) + '\0' + bigEndian(0);
    // The sent bytes are compared in full, so any extra or reordered framing fails.
    EXPECT_EQ(channel.sent, expected);
    ASSERT_EQ(channel.statuses.size(), 1U);
    EXPECT_EQ(channel.statuses[0].code, 0);
    EXPECT_FALSE(channel.statuses[0].text);
}

TEST_F(DeviceLinkFilesTest, DownloadOfAMissingFileGivesAnErrorBlockAndMultiStatus)
{
    sendFilesToDevice(channel, root,
                      message("DLMessageDownloadFiles", stringArray({"dev/Status.plist"})).get());

    const std::string text = "No such file or directory";
    // The missing file gets an error block (0x06) holding the system's message, and the batch then
    // ends normally.
    EXPECT_EQ(channel.sent, streamName("dev/Status.plist") + streamBlock(0x06, text) + bigEndian(0));
    ASSERT_EQ(channel.statuses.size(), 1U);
    EXPECT_EQ(channel.statuses[0].code, -13);
    EXPECT_EQ(channel.statuses[0].text, "Multi status");
    plist_t entry = plist_dict_get_item(channel.statuses[0].value.get(), "dev/Status.plist");
    // 18446744073709551610 is 2^64 - 6, that is -6 stored as an unsigned 64-bit value.
    EXPECT_EQ(uintValue(plist_dict_get_item(entry, "DLFileErrorCode")), 18446744073709551610ULL);
    EXPECT_EQ(stringOf(plist_dict_get_item(entry, "DLFileErrorString")), text);
}

TEST_F(DeviceLinkFilesTest, MoveReplacesAnExistingFolder)
{
    writeFile(root + "/dev/Snapshot/Manifest.db", "new manifest");
    // The target already exists as a folder with a nested file, and the move must replace that
    // whole tree.
    writeFile(root + "/dev/Manifest.db/old/deep", "old");
    plist_t pairs = plist_new_dict();
    plist_dict_set_item(pairs, "dev/Snapshot/Manifest.db", string("dev/Manifest.db"));
    moveItemsForDevice(channel, root,
                       message("DLMessageMoveItems", pairs, plist_new_dict(), plist_new_real(90)).get());

    EXPECT_EQ(readFile(root + "/dev/Manifest.db"), "new manifest");
    EXPECT_FALSE(fs::exists(root + "/dev/Snapshot/Manifest.db"));
    ASSERT_EQ(channel.statuses.size(), 1U);
    EXPECT_EQ(channel.statuses[0].code, 0);

    plist_t missing = plist_new_dict();
    plist_dict_set_item(missing, "dev/none", string("dev/other"));
    ::testing::internal::CaptureStderr();
    // The stderr output is captured and discarded only to keep the test's output quiet.
    moveItemsForDevice(channel, root, message("DLMessageMoveItems", missing).get());
    ::testing::internal::GetCapturedStderr();
    // The missing source's reply is the second status on the channel, with code -6 and the
    // system's message.
    EXPECT_EQ(channel.statuses.at(1).code, -6);
    EXPECT_EQ(channel.statuses.at(1).text, "No such file or directory");
}

TEST_F(DeviceLinkFilesTest, RemoveDeletesAFolderTreeAndLinksInsideItAsLinks)
{
    writeFile(root + "/dev/Snapshot/ab/file", "data");
    writeFile(root + "/dev/Snapshot/ab/cd/deeper", "data");
    // A folder link and a file link inside the tree point outside; removing them must not delete
    // what they point to.
    fs::create_directory_symlink(outside, root + "/dev/Snapshot/ab/out");
    fs::create_symlink(outside + "/secret", root + "/dev/Snapshot/secret");
    removeItemsForDevice(channel, root,
                         message("DLMessageRemoveItems", stringArray({"dev/Snapshot", "dev/gone"})).get());

    // `symlink_status` makes even a dangling link count as still present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root + "/dev/Snapshot")));
    EXPECT_TRUE(fs::exists(root + "/dev"));
    ASSERT_EQ(channel.statuses.size(), 1U);
    // The missing dev/gone does not turn the status into an error.
    EXPECT_EQ(channel.statuses[0].code, 0);
    expectOutsideUntouched();
}

TEST_F(DeviceLinkFilesTest, CopyTakesAFileAndTheFilesOfAFolderOneLevelDeep)
{
    const std::string data = patterned(2000);
    writeFile(root + "/dev/Manifest.db", data);
    writeFile(root + "/dev/folder/a", "a");
    writeFile(root + "/dev/folder/sub/b", "b");
    fs::create_symlink(outside + "/secret", root + "/dev/folder/link");
    copyItemForDevice(channel, root,
                      message("DLMessageCopyItem", string("dev/Manifest.db"), string("dev/copy.db")).get());
    copyItemForDevice(channel, root,
                      message("DLMessageCopyItem", string("dev/folder"), string("dev/new/folder")).get());

    EXPECT_EQ(readFile(root + "/dev/copy.db"), data);
    // Only direct regular files are copied: the subfolder's file and the link are left out.
    EXPECT_EQ(namesIn(root + "/dev/new/folder"), std::set<std::string> {"a"});
    EXPECT_EQ(readFile(root + "/dev/new/folder/a"), "a");
    ASSERT_EQ(channel.statuses.size(), 2U);
    EXPECT_EQ(channel.statuses[0].code, 0);
    EXPECT_EQ(channel.statuses[1].code, 0);
    expectOutsideUntouched();
}

TEST_F(DeviceLinkFilesTest, ListingGivesTypesSizesAndDates)
{
    writeFile(root + "/dev/Snapshot/file", "12345");
    fs::create_directory(root + "/dev/Snapshot/folder");
    fs::create_symlink("file", root + "/dev/Snapshot/link");
    // `times[1]` is the modification time: 1500000000 s plus 250000000 ns.
    const timespec times[2] = {{1500000000, 0}, {1500000000, 250000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root + "/dev/Snapshot/file").c_str(), times, 0), 0);
    listFolderForDevice(channel, root, message("DLContentsOfDirectory", string("dev/Snapshot")).get());

    ASSERT_EQ(channel.statuses.size(), 1U);
    EXPECT_EQ(channel.statuses[0].code, 0);
    plist_t listing = channel.statuses[0].value.get();
    ASSERT_EQ(plist_dict_get_size(listing), 3U);
    plist_t file = plist_dict_get_item(listing, "file");
    EXPECT_EQ(stringOf(plist_dict_get_item(file, "DLFileType")), "DLFileTypeRegular");
    EXPECT_EQ(uintValue(plist_dict_get_item(file, "DLFileSize")), 5U);
    std::int32_t seconds = 0;
    std::int32_t microseconds = 0;
    plist_get_date_val(plist_dict_get_item(file, "DLFileModificationDate"), &seconds, &microseconds);
    // Plist dates count from a later epoch than Unix time; adding 978307200 gives Unix seconds
    // again.
    EXPECT_EQ(seconds + 978307200LL, 1500000000LL);
    // The 250000000 ns are reported as 250000 µs.
    EXPECT_EQ(microseconds, 250000);
    EXPECT_EQ(stringOf(plist_dict_get_item(plist_dict_get_item(listing, "folder"), "DLFileType")),
              "DLFileTypeDirectory");
    // The link is reported as Unknown, even though it points to a regular file, so the listing
    // does not follow links.
    EXPECT_EQ(stringOf(plist_dict_get_item(plist_dict_get_item(listing, "link"), "DLFileType")),
              "DLFileTypeUnknown");

    ::testing::internal::CaptureStderr();
    // A path that is not a string is rejected with an exact error line and no reply, so the status
    // count stays at 1.
    listFolderForDevice(channel, root, message("DLContentsOfDirectory", plist_new_uint(1)).get());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR: Malformed DLContentsOfDirectory message\n");
    EXPECT_EQ(channel.statuses.size(), 1U);
}

TEST_F(DeviceLinkFilesTest, CreateFolderMakesParentsAndFreeSpaceIsReported)
{
    createFolderForDevice(channel, root,
                          message("DLMessageCreateDirectory", string("dev/Snapshot/00/11")).get());
    reportFreeSpaceToDevice(channel, root);

    EXPECT_TRUE(fs::is_directory(root + "/dev/Snapshot/00/11"));
    ASSERT_EQ(channel.statuses.size(), 2U);
    EXPECT_EQ(channel.statuses[0].code, 0);
    // Creating a folder succeeds with no value in its reply.
    EXPECT_EQ(channel.statuses[0].value, nullptr);
    EXPECT_EQ(channel.statuses[1].code, 0);
    // Free space comes back as an unsigned number above zero.
    EXPECT_GT(uintValue(channel.statuses[1].value.get()), 0U);
}

TEST_F(DeviceLinkFilesTest, OperationsWithoutARootOrArgumentsDoNothing)
{
    // Without a root or required arguments, each call returns without replying or sending
    // anything.
    receiveFilesFromDevice(channel, {}, uploadMessage().get());
    receiveFilesFromDevice(channel, root, message("DLMessageUploadFiles", plist_new_dict()).get());
    sendFilesToDevice(channel, root, message("DLMessageDownloadFiles").get());
    copyItemForDevice(channel, root, message("DLMessageCopyItem", string("dev")).get());
    reportFreeSpaceToDevice(channel, {});
    EXPECT_TRUE(channel.statuses.empty());
    EXPECT_TRUE(channel.sent.empty());
}

} // namespace
} // namespace lumidex
