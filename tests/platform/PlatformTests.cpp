// Tests of the platform layer: paths, folders, files, volumes, time zone and UTF-8 repair.
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/ProgramPaths.h"
#include "platform/Text.h"
#include "platform/TimeZone.h"
#include "platform/Volumes.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace lumidex::platform {
namespace {

using fixtures::TempFolder;
using fixtures::writeFile;

TEST(Paths, JoinAndSplit)
{
    struct Case
    {
        const char* base;
        const char* name;
        const char* joined;
    };
    for (const Case& c : {Case {"/a", "b", "/a/b"}, Case {"/a/", "b", "/a/b"}, Case {"/a/", "/b", "/a/b"},
                          Case {"/a", "", "/a"}, Case {"", "b", "b"}, Case {"/a//", "b/c", "/a//b/c"}}) {
        EXPECT_EQ(joinPath(c.base, c.name), c.joined) << c.base << " + " << c.name;
    }
    EXPECT_EQ(fileName("/x/y/z.txt"), "z.txt");
    EXPECT_EQ(fileName("/x/y/"), "y");
    EXPECT_EQ(parentPath("/x/y/z.txt"), "/x/y");
    EXPECT_EQ(parentPath("/x"), "/");
    EXPECT_EQ(parentPath("relative"), "");
}

TEST(Paths, ApplicationDataFollowsXdgThenHome)
{
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const std::string saved = savedData ? savedData : "";
    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(applicationDataFolder(), "/srv/data");
    ::setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(applicationDataFolder(), "/home/someone/.local/share");
    if (savedData) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

TEST(Paths, ProgramFolderIsTheFolderOfThisExecutable)
{
    const std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(isFolder(folder));
}

TEST(Folders, ListingIsSortedAndHasNoDotEntries)
{
    TempFolder temp;
    writeFile(temp / "b.txt", "x");
    writeFile(temp / "a/inner.txt", "x");
    writeFile(temp / ".hidden", "x");
    std::vector<FolderEntry> entries;
    ASSERT_EQ(listFolder(temp.path(), entries), 0);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, ".hidden");
    EXPECT_EQ(entries[1].name, "a");
    EXPECT_TRUE(entries[1].isFolder);
    EXPECT_EQ(entries[2].name, "b.txt");
    EXPECT_FALSE(entries[2].isFolder);
}

TEST(Folders, ListingAMissingOrNonFolderPathFails)
{
    TempFolder temp;
    writeFile(temp / "file", "x");
    std::vector<FolderEntry> entries = {{"stale", false}};
    EXPECT_EQ(listFolder(temp / "missing", entries), ENOENT);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(listFolder(temp / "file", entries), ENOTDIR);
}

TEST(Folders, CreateWithParents)
{
    TempFolder temp;
    const std::string deep = temp / "one/two/three";
    EXPECT_EQ(createFolderWithParents(deep), 0);
    EXPECT_TRUE(isFolder(deep));
    EXPECT_EQ(createFolderWithParents(deep), 0) << "an existing folder is success";
    writeFile(temp / "plain", "x");
    EXPECT_EQ(createFolderWithParents(temp / "plain"), ENOTDIR) << "a file is in the way";
    EXPECT_EQ(createFolderWithParents(temp / "plain/child"), ENOTDIR);
    EXPECT_EQ(createFolderWithParents(temp / (std::string(300, 'n') + "/child")), ENAMETOOLONG);
    EXPECT_NE(createFolderWithParents(""), 0);
}

TEST(Folders, AFreshPrivateFolderIsNewEachTimeAndClosedToOthers)
{
    TempFolder temp;
    std::string first;
    std::string second;
    ASSERT_EQ(createFreshPrivateFolder(temp / "work/inner", "copy-", first), 0) << "parents are made";
    ASSERT_EQ(createFreshPrivateFolder(temp / "work/inner", "copy-", second), 0);
    EXPECT_NE(first, second);
    for (const std::string& folder : {first, second}) {
        EXPECT_EQ(parentPath(folder), temp / "work/inner");
        EXPECT_EQ(fileName(folder).rfind("copy-", 0), 0u) << folder;
        struct stat info = {};
        ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    writeFile(temp / "file", "in the way");
    std::string blocked = "left over";
    EXPECT_EQ(createFreshPrivateFolder(temp / "file/work", "copy-", blocked), ENOTDIR);
    EXPECT_EQ(blocked, "");
}

TEST(Folders, EntryExistsSeesDanglingLinks)
{
    TempFolder temp;
    ASSERT_EQ(::symlink((temp / "nowhere").c_str(), (temp / "link").c_str()), 0);
    EXPECT_TRUE(entryExists(temp / "link"));
    EXPECT_FALSE(pathExists(temp / "link"));
    EXPECT_FALSE(entryExists(temp / "nowhere"));
}

TEST(Files, InputFileRefusesFoldersAndMissingFiles)
{
    TempFolder temp;
    InputFile file;
    EXPECT_EQ(file.open(temp.path()), EISDIR);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.open(temp / "missing"), ENOENT);
}

TEST(Files, FifosAndDevicesAreRefusedWithoutBlocking)
{
    TempFolder temp;
    ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
    InputFile file;
    EXPECT_EQ(file.open(temp / "fifo"), EINVAL);
    EXPECT_EQ(file.open("/dev/null"), EINVAL);
    EXPECT_FALSE(file.isOpen());
}

TEST(Files, ReadFullyStopsAtTheEnd)
{
    TempFolder temp;
    writeFile(temp / "data", "0123456789");
    InputFile file;
    ASSERT_EQ(file.open(temp / "data"), 0);
    EXPECT_EQ(file.size(), 10u);
    char buffer[64];
    std::size_t count = 0;
    ASSERT_EQ(file.readFully(buffer, sizeof buffer, count), 0);
    EXPECT_EQ(std::string(buffer, count), "0123456789");
    ASSERT_EQ(file.read(buffer, sizeof buffer, count), 0);
    EXPECT_EQ(count, 0u);
}

// The start of a file for its type check: what the status counts, up to the buffer; the same
// refusals as InputFile (a folder, a FIFO, a device, a link where links are refused).
TEST(Files, FileStartsAreReadAsInputFileWouldReadThem)
{
    TempFolder temp;
    writeFile(temp / "short", "0123456789");
    writeFile(temp / "long", std::string(1000, 'x') + "end");
    writeFile(temp / "empty", "");
    ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((temp / "short").c_str(), (temp / "link").c_str()), 0);
    struct Case
    {
        std::string path;
        LinkPolicy links;
        std::int32_t result;
        std::string bytes;
        std::uint64_t size;
    };
    const Case cases[] = {
        {temp / "short", LinkPolicy::Refuse, 0, "0123456789", 10},
        {temp / "long", LinkPolicy::Refuse, 0, std::string(512, 'x'), 1003},
        {temp / "empty", LinkPolicy::Refuse, 0, "", 0},
        {temp / "link", LinkPolicy::Follow, 0, "0123456789", 10},
        {temp / "link", LinkPolicy::Refuse, ELOOP, "", 0},
        {temp / "missing", LinkPolicy::Refuse, ENOENT, "", 0},
        {temp.path(), LinkPolicy::Refuse, EISDIR, "", 0},
        {temp / "fifo", LinkPolicy::Refuse, EINVAL, "", 0},
        {"/dev/null", LinkPolicy::Follow, EINVAL, "", 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.path);
        char buffer[512];
        std::size_t count = 99;
        std::uint64_t size = 99;
        EXPECT_EQ(readFileStart(item.path, item.links, buffer, sizeof buffer, count, size), item.result);
        EXPECT_EQ(std::string(buffer, count), item.bytes);
        EXPECT_EQ(size, item.size);
    }
}

TEST(Files, CopyReplacesTheDestinationWholeAndDeleteRemoves)
{
    TempFolder temp;
    std::string big(200000, 'z');
    big[12345] = 'A';
    writeFile(temp / "source", big);
    writeFile(temp / "destination", std::string(300000, 'q'));
    ASSERT_EQ(copyFile(temp / "source", temp / "destination"), 0);
    EXPECT_EQ(fixtures::readFile(temp / "destination"), big);
    EXPECT_EQ(fileSize(temp / "destination"), 200000u);

    EXPECT_EQ(copyFile(temp / "missing", temp / "other"), ENOENT);
    EXPECT_FALSE(pathExists(temp / "other"));

    EXPECT_EQ(deleteFile(temp / "destination"), 0);
    EXPECT_FALSE(pathExists(temp / "destination"));
    EXPECT_EQ(deleteFile(temp / "destination"), ENOENT);
    EXPECT_EQ(fileSize(temp.path()), std::nullopt) << "a folder has no file size";
    EXPECT_EQ(setHiddenAttribute(temp / "source"), 0);
}

TEST(Files, WriteToAFullDeviceReportsTheError)
{
    if (!isRegularFile("/dev/full") && !pathExists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    OutputFile file;
    ASSERT_EQ(file.create("/dev/full"), 0);
    const std::string data(100000, 'x');
    EXPECT_EQ(file.write(data.data(), data.size()), ENOSPC);
}

TEST(Files, CreateNewNeverReplacesAFileOrFollowsALink)
{
    TempFolder temp;
    writeFile(temp / "kept", "the user's file");
    ASSERT_EQ(::symlink((temp / "elsewhere").c_str(), (temp / "dangling").c_str()), 0);
    OutputFile file;
    EXPECT_EQ(file.createNew(temp / "kept"), EEXIST);
    EXPECT_EQ(file.createNew(temp / "dangling"), EEXIST);
    EXPECT_FALSE(pathExists(temp / "elsewhere")) << "a link must not be followed to create its target";
    EXPECT_EQ(fixtures::readFile(temp / "kept"), "the user's file");
    ASSERT_EQ(file.createNew(temp / "new"), 0);
    EXPECT_EQ(file.write("x", 1), 0);
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(fixtures::readFile(temp / "new"), "x");
}

TEST(Volumes, TheRootVolumeIsListedAndHasFreeSpace)
{
    const auto volumes = mountedVolumes();
    EXPECT_TRUE(
        std::any_of(volumes.begin(), volumes.end(), [](const Volume& v) { return v.rootPath == "/"; }));
    EXPECT_TRUE(freeBytes("/").has_value());
    EXPECT_FALSE(freeBytes("/no/such/folder/anywhere").has_value());
    EXPECT_FALSE(freeBytes("").has_value());
}

TEST(TimeZone, StandardBiasIgnoresDaylightSaving)
{
    const char* saved = std::getenv("TZ");
    const std::string savedText = saved ? saved : "";
    struct Case
    {
        const char* zone;
        long bias;
    };
    for (const Case& c : {Case {"UTC0", 0}, Case {"CET-1CEST,M3.5.0,M10.5.0/3", -60},
                          Case {"EST5EDT,M3.2.0,M11.1.0", 300}, Case {"IST-5:30", -330}}) {
        ::setenv("TZ", c.zone, 1);
        EXPECT_EQ(standardTimeZoneBiasMinutes(), c.bias) << c.zone;
    }
    if (saved) {
        ::setenv("TZ", savedText.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST(Text, InvalidUtf8BecomesReplacementCharacters)
{
    struct Case
    {
        std::string input;
        std::string expected;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    for (const Case& c :
         {Case {"plain", "plain"}, Case {"Anna\xE2\x80\x99s", "Anna\xE2\x80\x99s"},
          Case {"\xF0\x9F\x93\xB1 phone", "\xF0\x9F\x93\xB1 phone"}, Case {"a\xFFz", "a" + fffd + "z"},
          Case {"\xC0\xAF", fffd + fffd}, Case {"\xED\xA0\x80", fffd + fffd + fffd},
          Case {"cut\xE2\x80", "cut" + fffd + fffd}, Case {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}}) {
        EXPECT_EQ(toValidUtf8(c.input), c.expected);
    }
    // ASCII is skipped eight bytes at a time: a bad byte or a sequence at each place of a word.
    for (std::size_t at = 0; at <= 20; ++at) {
        const std::string before(at, 'a');
        const std::string after(20 - at, 'z');
        EXPECT_EQ(toValidUtf8(before + "\xFF" + after), before + fffd + after) << at;
        EXPECT_EQ(toValidUtf8(before + "\xC3\xA9" + after), before + "\xC3\xA9" + after) << at;
        EXPECT_EQ(toValidUtf8(before + "\xC3\xA9\x80" + after), before + "\xC3\xA9" + fffd + after) << at;
    }
}

TEST(Text, ASequenceIsWholeOrItsMaximalBadPiece)
{
    struct Case
    {
        std::string_view text;
        std::size_t length;
        bool valid;
    };
    const Case cases[] = {
        {"a\xC3", 1, true},
        {"\xC3\xA9x", 2, true},
        {"\xF0\x9F\x98\x80", 4, true},
        {"\x80", 1, false},             // a continuation byte alone
        {"\xC0\xAF", 1, false},         // overlong: C0 starts nothing
        {"\xE0\x80\x80", 1, false},     // overlong three-byte form
        {"\xED\xA0\x80", 1, false},     // a surrogate
        {"\xF4\x90\x80\x80", 1, false}, // above U+10FFFF
        {"\xE2\x82", 2, false},         // cut by the end of the text
        {"\xF0\x9F\x98"
         "A",
         3, false}, // cut by a byte that is no continuation
    };
    for (const Case& c : cases) {
        const platform::Utf8Sequence sequence = platform::utf8SequenceAt(c.text);
        EXPECT_EQ(sequence.length, c.length) << testing::PrintToString(std::string(c.text));
        EXPECT_EQ(sequence.valid, c.valid) << testing::PrintToString(std::string(c.text));
    }
}

TEST(Text, Utf16LengthCountsSurrogatePairsTwice)
{
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("Zo\xC3\xAB"), 3u);
    EXPECT_EQ(utf16Length("\xE2\x80\x99"), 1u);
    EXPECT_EQ(utf16Length("\xF0\x9F\x93\xB1!"), 3u);
    EXPECT_EQ(utf16Length("a\xFF\xFEz"), 4u);
}

TEST(Text, ControlAndBidiCharactersAreReplacedAndOthersKept)
{
    struct Case
    {
        std::string input;
        std::string expected;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    for (const Case& c : {
             Case {"Anna's iPhone", "Anna's iPhone"},
             Case {"Zo\xC3\xAB \xF0\x9F\x93\xB1", "Zo\xC3\xAB \xF0\x9F\x93\xB1"},
             Case {"\x1B]0;owned\x07\x1B[2J", "?]0;owned??[2J"},
             Case {"line\r\nforged\ttab", "line??forged?tab"},
             Case {"del\x7F", "del?"},
             Case {"c1\xC2\x9B"
                   "31m",
                   "c1?31m"}, // U+009B, the one-byte CSI
             Case {"gpj.\xE2\x80\xAE"
                   "exe",
                   "gpj.?exe"},                                       // U+202E
             Case {"\xE2\x81\xA6x\xE2\x81\xA9", "?x?"},               // U+2066, U+2069
             Case {"\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F", "???"},        // U+061C, U+200E, U+200F
             Case {"zero\xE2\x80\x8Bwidth", "zero\xE2\x80\x8Bwidth"}, // U+200B is shown as is
             Case {std::string("nul\0x", 5), "nul?x"},
             Case {"bad\xFF", "bad" + fffd},
         }) {
        EXPECT_EQ(replaceControlCharacters(c.input, "?"), c.expected) << c.input;
    }
}

} // namespace
} // namespace lumidex::platform
