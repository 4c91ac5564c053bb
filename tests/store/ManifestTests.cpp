// Tests of the two manifest readers, the stored-file layouts and the choice of manifest.
#include "platform/ResultCodes.h"
#include "store/Manifest.h"
#include "store/StoredFiles.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

namespace lumidex {
namespace {

using namespace fixtures;

// Builds a record that has only a domain, a path and a mode; every other field keeps MbdbRecord's
// defaults, so tests set just the fields they care about.
MbdbRecord fileRecord(const std::string& domain, const std::string& path,
                      std::uint16_t mode = modeRegularFile)
{
    MbdbRecord record;
    record.domain = domain;
    record.path = path;
    record.mode = mode;
    return record;
}

// Keeps the entries' order, so the tests can compare readers' output as ordered lists.
std::vector<std::string> domainPaths(const std::vector<ManifestEntry>& entries)
{
    std::vector<std::string> texts;
    for (const ManifestEntry& entry : entries) {
        texts.push_back(entry.domainPath);
    }
    return texts;
}

// Each test gets its own TempFolder, and every read rewrites the same Manifest.mbdb in it.
class MbdbReaderTest : public ::testing::Test
{
protected:
    // Writes the bytes as Manifest.mbdb and reads it.
    std::int32_t read(const std::string& bytes)
    {
        // Clearing first makes each read's entries hold only that file's records, because
        // readManifestMbdb appends to the list rather than replacing it.
        entries.clear();
        writeFile(temp / "Manifest.mbdb", bytes);
        return readManifestMbdb(temp / "Manifest.mbdb", entries);
    }

    TempFolder temp;
    std::vector<ManifestEntry> entries;
};

TEST_F(MbdbReaderTest, MessagesDatabaseGetsItsWellKnownHashedName)
{
    // mbdbBytes gives a whole file, header included, so read sees what a backup folder would hold.
    ASSERT_EQ(read(mbdbBytes({fileRecord("HomeDomain", "Library/SMS/sms.db")})), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].domainPath, "HomeDomain-Library/SMS/sms.db");
    EXPECT_EQ(entries[0].fileId, "3d0d7e5fb2ce288813306e4d4636395e047a3d28");
}

TEST_F(MbdbReaderTest, FilesAndLinksGiveEntriesDirectoriesAndNamelessRecordsDoNot)
{
    // A symbolic link record still yields an entry; its link target is only one more field to
    // skip.
    MbdbRecord link = fileRecord("HomeDomain", "Library/link", modeSymbolicLink);
    link.linkTarget = "Library/target";
    MbdbRecord noDomain = fileRecord("", "Library/x");
    MbdbRecord noPath = fileRecord("HomeDomain", "");
    MbdbRecord nullPath = fileRecord("HomeDomain", "");
    // Resetting the path makes its length the null marker, which differs from the empty path
    // above; the reader must drop both.
    nullPath.path.reset();
    // A mode that is neither file, directory nor link still gives an entry: of these seven
    // records, only the directory and the three nameless records are dropped.
    MbdbRecord oddMode = fileRecord("HomeDomain", "Library/fifo", 0x1000);
    const auto bytes = mbdbBytes({fileRecord("CameraRollDomain", "Media/DCIM", modeDirectory),
                                  fileRecord("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG"), link,
                                  noDomain, noPath, nullPath, oddMode});
    ASSERT_EQ(read(bytes), 0);
    EXPECT_EQ(domainPaths(entries),
              (std::vector<std::string> {"CameraRollDomain-Media/DCIM/100APPLE/IMG_0001.JPG",
                                         "HomeDomain-Library/link", "HomeDomain-Library/fifo"}));
    // The id is the hash of domain and path joined by "-", the same text that becomes domainPath.
    EXPECT_EQ(entries[0].fileId, sha1Hex("CameraRollDomain-Media/DCIM/100APPLE/IMG_0001.JPG"));
}

TEST_F(MbdbReaderTest, EveryFieldIsSkippedByItsEncodedLength)
{
    MbdbRecord full = fileRecord("HomeDomain", "Library/Notes/notes.sqlite");
    // A 300-character link target needs more than one byte of its two-byte length.
    full.linkTarget = std::string(300, 'L');
    // Embedded NUL and 0xFF bytes must be skipped by length; they must not end the field early.
    full.dataHash = std::string("\x00\xFF\xFF\x12", 4) + std::string(16, '\xEE');
    full.encryptionKey = std::string(44, '\x01');
    // A size above 32 bits checks that the full eight-byte number is skipped.
    full.size = 0xFFFFFFFFFFull;
    full.inode = 0x0102030405060708ull;
    // A value of 0xFFFE bytes is the longest length that is not the 0xFFFF null marker; an empty
    // key and value check that zero lengths are honoured.
    full.properties = {{"com.apple.assetsd.UUID", "abc"}, {"", ""}, {"name", std::string(0xFFFE, 'v')}};
    MbdbRecord empty = fileRecord("MediaDomain", "Media/Recordings/1.m4a");
    empty.linkTarget = "";  // length 0: two bytes, empty
    empty.dataHash.reset(); // 0xFFFF: two bytes, no string
    // The record after the two odd ones is found only if every field before it was skipped by
    // exactly its length.
    ASSERT_EQ(read(mbdbBytes({full, empty, fileRecord("HomeDomain", "Library/after")})), 0);
    EXPECT_EQ(domainPaths(entries),
              (std::vector<std::string> {"HomeDomain-Library/Notes/notes.sqlite",
                                         "MediaDomain-Media/Recordings/1.m4a", "HomeDomain-Library/after"}));
}

TEST_F(MbdbReaderTest, NonAsciiPathsAreHashedAsTheirBytes)
{
    // The path holds multi-byte UTF-8 characters; the id must come from those bytes unchanged.
    const std::string path = "Media/DCIM/100APPLE/Zoë 📷.JPG";
    ASSERT_EQ(read(mbdbBytes({fileRecord("CameraRollDomain", path)})), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].fileId, storedFileId("CameraRollDomain", path));
}

TEST_F(MbdbReaderTest, HeaderRules)
{
    // Five bytes hold the magic but not the whole header, and that still counts as an empty
    // manifest, not an error.
    EXPECT_EQ(read("mbdb\x05"), 0) << "too short for records: nothing to read";
    // Six bytes are a complete header with no records: success and no entries.
    EXPECT_EQ(read(std::string("mbdb\x05\x00", 6)), 0);
    EXPECT_TRUE(entries.empty());
    // A file shorter than the magic gives Missing, as an empty file does, not a distinct error
    // code.
    EXPECT_EQ(read("mbd"), result::Missing);
    EXPECT_EQ(read(""), result::Missing);
    // A file with another format's magic is also Missing, however long it is.
    EXPECT_EQ(read(std::string("bplist00") + std::string(100, '\0')), result::Missing);
    EXPECT_EQ(read(std::string("MBDB\x05\x00", 6)), result::Missing) << "the magic is case-sensitive";
}

TEST_F(MbdbReaderTest, MissingOrUnopenableFiles)
{
    // An empty path is Missing without any open attempt, while a path that cannot be opened gives
    // MbdbOpenFailed.
    EXPECT_EQ(readManifestMbdb("", entries), result::Missing);
    EXPECT_EQ(readManifestMbdb(temp / "absent.mbdb", entries), result::MbdbOpenFailed);
    // A folder named like the manifest fails to open, the same as an absent file.
    std::filesystem::create_directory(temp / "folder.mbdb");
    EXPECT_EQ(readManifestMbdb(temp / "folder.mbdb", entries), result::MbdbOpenFailed);
}

TEST_F(MbdbReaderTest, AppendsToWhatTheListHolds)
{
    // Unlike readManifestDatabase, which replaces the list, this reader keeps what the list
    // already held.
    entries.push_back({"earlier", "id"});
    writeFile(temp / "Manifest.mbdb", mbdbBytes({fileRecord("HomeDomain", "a")}));
    ASSERT_EQ(readManifestMbdb(temp / "Manifest.mbdb", entries), 0);
    EXPECT_EQ(domainPaths(entries), (std::vector<std::string> {"earlier", "HomeDomain-a"}));
}

// A damaged file ends the reading at the broken record: the complete records before it stay.
TEST_F(MbdbReaderTest, TruncationKeepsTheCompleteRecordsBeforeIt)
{
    const std::vector<MbdbRecord> records = {fileRecord("HomeDomain", "Library/one"),
                                             fileRecord("HomeDomain", "Library/two")};
    const std::string whole = mbdbBytes(records);
    // Size of a file holding only the first record, header included, so every cut from here on
    // falls inside the second record.
    const std::size_t firstEnd = mbdbBytes({records[0]}).size();
    // Cut at every byte of the second record: inside its strings, its numbers, its properties.
    for (std::size_t cut = firstEnd; cut < whole.size(); ++cut) {
        // A cut file still returns 0; the damage shows only as missing records, and
        // loadManifestFromFolder turns it into the damaged flag.
        ASSERT_EQ(read(whole.substr(0, cut)), 0) << "cut at " << cut;
        EXPECT_EQ(domainPaths(entries), std::vector<std::string> {"HomeDomain-Library/one"})
            << "cut at " << cut;
    }
    // The uncut file gives both records, so any loss in the loop comes from the cut and not from
    // the writer.
    ASSERT_EQ(read(whole), 0);
    EXPECT_EQ(entries.size(), 2u);
}

TEST_F(MbdbReaderTest, LengthsThatRunPastTheEndAreNotFollowed)
{
    // Each case appends a broken tail after this complete record; the record must survive the
    // tail.
    const std::string good = mbdbBytes({fileRecord("HomeDomain", "Library/ok")});
    struct Case
    {
        const char* name;
        std::string tail;
    };
    const std::vector<Case> cases = {
        {"mbdb_domain_length_past_end", std::string("\x7F\xFF", 2) + "HomeDomain"},
        {"mbdb_path_length_past_end", std::string("\x00\x02", 2) + "HD" + std::string("\xFF\xFE", 2) + "x"},
        {"mbdb_property_count_past_end",
         [] {
             // Built as a full record and then edited, so only the property count is wrong.
             MbdbRecord record = fileRecord("HomeDomain", "Library/props");
             record.properties = {{"a", "b"}};
             std::string bytes;
             appendMbdbRecord(bytes, record);
             bytes[bytes.size() - 7] = '\xFF'; // property count 255, only one pair present
             return bytes;
         }()},
        {"mbdb_truncated_in_string", std::string("\x00\x0A", 2) + "Home"},
        {"mbdb_single_length_byte", std::string("\x00", 1)},
    };
    for (const Case& c : cases) {
        // Every case still returns 0 and keeps only the good record: the reader stops at the bad
        // length instead of following it.
        ASSERT_EQ(read(good + c.tail), 0) << c.name;
        EXPECT_EQ(domainPaths(entries), std::vector<std::string> {"HomeDomain-Library/ok"}) << c.name;
    }
}

// The database reader keeps directory rows, which the mbdb reader drops.
TEST(ManifestDatabase, RowsBecomeEntriesInRowOrderDirectoriesIncluded)
{
    TempFolder temp;
    const std::string directoryId = storedFileId("CameraRollDomain", "Media/DCIM");
    const std::string domainOnlyId = storedFileId("AppDomain-net.whatsapp.WhatsApp", "");
    const std::string emptyPathId = storedFileId("HomeDomain", "");
    // Each row is fileId, domain, relativePath and optional flags; the null domain or path in two
    // rows checks how NULL columns are joined.
    writeManifestDatabase(temp / "Manifest.db",
                          {{"3d0d7e5fb2ce288813306e4d4636395e047a3d28", "HomeDomain", "Library/SMS/sms.db"},
                           {directoryId, "CameraRollDomain", "Media/DCIM", ManifestFlags::Directory},
                           {domainOnlyId, "AppDomain-net.whatsapp.WhatsApp", std::nullopt},
                           {emptyPathId, std::nullopt, "orphan"},
                           {storedFileId("HomeDomain", "again"), "HomeDomain", ""}});
    // A stale entry shows that the database reader clears the list before it reads.
    std::vector<ManifestEntry> entries = {{"stale", "stale"}};
    ASSERT_EQ(readManifestDatabase(temp / "Manifest.db", entries), 0);
    ASSERT_EQ(entries.size(), 5u) << "the list is replaced";
    EXPECT_EQ(entries[0].domainPath, "HomeDomain-Library/SMS/sms.db");
    EXPECT_EQ(entries[0].fileId, "3d0d7e5fb2ce288813306e4d4636395e047a3d28");
    EXPECT_EQ(entries[1].domainPath, "CameraRollDomain-Media/DCIM");
    EXPECT_EQ(entries[1].fileId, directoryId);
    EXPECT_EQ(entries[2].domainPath, "AppDomain-net.whatsapp.WhatsApp")
        << "NULL relativePath: the domain alone";
    EXPECT_EQ(entries[3].domainPath, "-orphan") << "NULL domain: empty";
    EXPECT_EQ(entries[4].domainPath, "HomeDomain-") << "an empty relativePath is not NULL";
}

TEST(ManifestDatabase, RowsWhoseFileIdCouldNameAPathAreSkipped)
{
    TempFolder temp;
    // The only well-formed id; each row below breaks its shape in one way: a relative or absolute
    // path, null, empty, one character short or long, uppercase, a slash, or NUL bytes.
    const std::string good = storedFileId("HomeDomain", "Library/good");
    std::string upper = storedFileId("HomeDomain", "Library/upper");
    // Uppercasing changes only the hex letters, so this row differs from a valid id only in case.
    for (char& character : upper) {
        character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    }
    writeManifestDatabase(
        temp / "Manifest.db",
        {{"../../home/x/private.jpg", "CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG"},
         {"/etc/passwd", "HomeDomain", "Library/AddressBook/AddressBook.sqlitedb"},
         {good, "HomeDomain", "Library/good"},
         {std::nullopt, "HomeDomain", "Library/null"},
         {"", "HomeDomain", "Library/empty"},
         {good.substr(0, 39), "HomeDomain", "Library/short"},
         {good + "0", "HomeDomain", "Library/long"},
         {upper, "HomeDomain", "Library/upper"},
         {good.substr(0, 38) + "/x", "HomeDomain", "Library/slash"},
         {std::string("3d0d7e5fb2ce288813306e4d4636395e047a3d2\0", 41), "HomeDomain", "Library/nul"}});
    std::vector<ManifestEntry> entries;
    // Skipping a bad row is not an error: the call still succeeds.
    ASSERT_EQ(readManifestDatabase(temp / "Manifest.db", entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].fileId, good);
    EXPECT_EQ(entries[0].domainPath, "HomeDomain-Library/good");
}

TEST(ManifestDatabase, BadFilesGiveTheirCodesAndCreateNothing)
{
    TempFolder temp;
    std::vector<ManifestEntry> entries;
    // A missing file gives the raw SQLite code, while the other failures below give
    // result::SqlFailed.
    EXPECT_EQ(readManifestDatabase(temp / "Manifest.db", entries), SQLITE_CANTOPEN);
    EXPECT_FALSE(std::filesystem::exists(temp / "Manifest.db")) << "reading never creates a database";

    // Enough text that the reader must reject it as not a database rather than just as too short.
    writeFile(temp / "text.db",
              "this is not a database, just some text that is long enough to look like one");
    EXPECT_EQ(readManifestDatabase(temp / "text.db", entries), result::SqlFailed);

    // A real SQLite database that lacks the Files table, so the failure comes from the query and
    // not from opening it.
    sqlite3* database = nullptr;
    sqlite3_open((temp / "other.db").c_str(), &database);
    sqlite3_exec(database, "CREATE TABLE Properties(key TEXT, value BLOB);", nullptr, nullptr, nullptr);
    sqlite3_close(database);
    EXPECT_EQ(readManifestDatabase(temp / "other.db", entries), result::SqlFailed);

    writeFile(temp / "empty.db", "");
    EXPECT_EQ(readManifestDatabase(temp / "empty.db", entries), result::SqlFailed)
        << "an empty file is an empty database without a Files table";
    // The empty file is still empty afterwards: opening it read-only writes no header into it.
    EXPECT_EQ(fixtures::readFile(temp / "empty.db"), "");
}

TEST(ManifestDatabase, ATruncatedDatabaseKeepsWhatWasReadAndFails)
{
    TempFolder temp;
    std::vector<ManifestRow> rows;
    for (int index = 0; index < 5000; ++index) {
        // Long paths make the table span many pages, so half the file loses rows while the start
        // of the table stays readable.
        const std::string path = "Library/file-" + std::to_string(index) + std::string(100, 'p');
        rows.push_back({storedFileId("HomeDomain", path), "HomeDomain", path});
    }
    writeManifestDatabase(temp / "Manifest.db", rows);
    const std::string whole = readFile(temp / "Manifest.db");
    writeFile(temp / "cut.db", whole.substr(0, whole.size() / 2));
    std::vector<ManifestEntry> entries;
    const std::int32_t code = readManifestDatabase(temp / "cut.db", entries);
    EXPECT_EQ(code, result::SqlFailed);
    // Fewer entries than rows, but the test does not require zero: rows read before the failure
    // may stay.
    EXPECT_LT(entries.size(), rows.size());
}

// The leaf pages of the Files table in key order and the page size, read from the table's root
// page, which must be an interior page (the table spans several pages).
std::vector<std::uint32_t> filesLeafPages(const std::string& path, const std::string& bytes,
                                          std::size_t& pageSize)
{
    // at() throws on an offset past the file instead of reading beyond it.
    const auto byteAt = [&bytes](std::size_t offset) { return static_cast<unsigned char>(bytes.at(offset)); };
    // Reads a big-endian unsigned number of width bytes, as the SQLite file format stores them.
    const auto number = [&](std::size_t offset, int width) {
        std::uint32_t value = 0;
        for (int index = 0; index < width; ++index) {
            value = value << 8 | byteAt(offset + static_cast<std::size_t>(index));
        }
        return value;
    };
    // The page size is the two bytes at offset 16, where 1 stands for 65536; for example 0x10 0x00
    // gives 4096.
    pageSize = number(16, 2) == 1 ? 65536 : number(16, 2);
    sqlite3* database = nullptr;
    sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
    std::uint32_t root = 0;
    // The callback writes the Files table's root page into root; if no row matches, root stays 0.
    sqlite3_exec(
        database, "SELECT rootpage FROM sqlite_master WHERE name = 'Files';",
        [](void* context, int, char** values, char**) {
            *static_cast<std::uint32_t*>(context) = static_cast<std::uint32_t>(std::stoul(values[0]));
            return 0;
        },
        &root, nullptr);
    sqlite3_close(database);
    // The page header starts at the page's start, except on page 1, where the 100-byte file header
    // comes first.
    const std::size_t header = (root - 1) * pageSize + (root == 1 ? 100 : 0);
    std::vector<std::uint32_t> leaves;
    // 0x05 is an interior table page; a leaf root or an unfound table gives an empty list, which
    // makes the caller's size assertion fail.
    if (root == 0 || byteAt(header) != 0x05) {
        return leaves;
    }
    // The cell count sits at offset 3 of the page header; for an interior page, the cell pointer
    // array starts at offset 12.
    const std::uint32_t cells = number(header + 3, 2);
    for (std::uint32_t cell = 0; cell < cells; ++cell) {
        // Cell pointers are offsets from the start of the page, not from its header.
        const std::size_t cellOffset = (root - 1) * pageSize + number(header + 12 + 2 * cell, 2);
        // Each interior cell begins with its four-byte left child page number.
        leaves.push_back(number(cellOffset, 4));
    }
    // The right-most child comes last, which completes key order; each child is taken to be a
    // leaf, and that holds only for a two-level tree.
    leaves.push_back(number(header + 8, 4));
    return leaves;
}

TEST(ManifestDatabase, ADamagedPageCostsOnlyItsOwnRows)
{
    TempFolder temp;
    std::vector<ManifestRow> rows;
    for (int index = 0; index < 300; ++index) {
        const std::string path = "Library/file-" + std::to_string(index) + std::string(150, 'p');
        rows.push_back({storedFileId("HomeDomain", path), "HomeDomain", path});
    }
    writeManifestDatabase(temp / "Manifest.db", rows);
    std::string bytes = readFile(temp / "Manifest.db");
    std::size_t pageSize = 0;
    const std::vector<std::uint32_t> leaves = filesLeafPages(temp / "Manifest.db", bytes, pageSize);
    // Four leaves keep front, middle and back distinct: with 4, the middle is index 2, between 0
    // and 3.
    ASSERT_GE(leaves.size(), 4u) << "the table must span several leaf pages";

    // Damage one leaf in the middle and, in a second copy, the first and the last leaf too.
    const auto damage = [&](std::string copy, std::initializer_list<std::uint32_t> pages,
                            const std::string& name) {
        // Bytes 3 and 4 of a table leaf page hold its cell count, and each cell is one row, so the
        // sum is the number of rows that page loss costs.
        std::size_t lostRows = 0;
        for (const std::uint32_t page : pages) {
            // Leaf pages are never page 1, so no file header is added to the offset.
            const std::size_t start = (page - 1) * pageSize;
            lostRows += static_cast<unsigned char>(copy[start + 3]) << 8 |
                static_cast<unsigned char>(copy[start + 4]);
            copy[start] = '\x42'; // not a page type
        }
        writeFile(temp / name, copy);
        return lostRows;
    };
    // Each damage call gets its own copy of bytes, so middle.db has one bad page and ends.db has
    // three.
    const std::size_t middle = leaves[leaves.size() / 2];
    for (const auto& [name, lost] : std::vector<std::pair<std::string, std::size_t>> {
             {"middle.db", damage(bytes, {static_cast<std::uint32_t>(middle)}, "middle.db")},
             {"ends.db",
              damage(bytes, {leaves.front(), static_cast<std::uint32_t>(middle), leaves.back()},
                     "ends.db")}}) {
        std::vector<ManifestEntry> entries;
        // Damage still fails the read, but the rows of the undamaged pages are returned with the
        // code.
        EXPECT_EQ(readManifestDatabase(temp / name, entries), result::SqlFailed) << name;
        ASSERT_GT(lost, 0u);
        EXPECT_EQ(entries.size(), rows.size() - lost) << name;
        std::size_t next = 0;
        for (const ManifestEntry& entry : entries) {
            // An entry that is half read, or that has its id and path from different rows, would
            // fail this check.
            EXPECT_EQ(entry.fileId, sha1Hex(entry.domainPath)) << "every kept entry is whole";
            // next never moves back, so each entry must match a row at or after the previous
            // match: the entries are an ordered subsequence of the rows.
            while (next < rows.size() && "HomeDomain-" + *rows[next].relativePath != entry.domainPath) {
                ++next;
            }
            // next reaching the end means this entry is not among the rows after the previous
            // match.
            EXPECT_LT(next, rows.size()) << "entries keep the table's order";
        }
    }

    // A backup with the damaged manifest still loads, marked damaged.
    std::filesystem::create_directory(temp / "backup");
    std::filesystem::copy_file(temp / "middle.db", temp / "backup/Manifest.db");
    LoadedManifest manifest;
    // loadManifestFromFolder passes on the reader's failure code yet still fills the manifest and
    // sets damaged.
    EXPECT_EQ(loadManifestFromFolder(temp / "backup", manifest), result::SqlFailed);
    EXPECT_TRUE(manifest.damaged);
    // With one leaf lost out of four or more, more than half the rows remain.
    EXPECT_GT(manifest.entries.size(), rows.size() / 2);
}

TEST(ManifestMbdb, ATruncatedManifestIsMarkedDamaged)
{
    TempFolder temp;
    std::vector<MbdbRecord> records;
    for (int index = 0; index < 3; ++index) {
        records.push_back(fileRecord("HomeDomain", "Library/file-" + std::to_string(index)));
    }
    const std::string bytes = mbdbBytes(records);
    std::filesystem::create_directories(temp / "whole");
    std::filesystem::create_directories(temp / "cut");
    writeFile(temp / "whole/Manifest.mbdb", bytes);
    // Cutting the last five bytes breaks the third record.
    writeFile(temp / "cut/Manifest.mbdb", bytes.substr(0, bytes.size() - 5));
    LoadedManifest manifest;
    ASSERT_EQ(loadManifestFromFolder(temp / "whole", manifest), 0);
    EXPECT_FALSE(manifest.damaged);
    EXPECT_EQ(manifest.entries.size(), 3u);
    // Unlike database damage, a truncated mbdb still loads with code 0; only the damaged flag and
    // the shorter list show the cut.
    ASSERT_EQ(loadManifestFromFolder(temp / "cut", manifest), 0);
    EXPECT_TRUE(manifest.damaged);
    EXPECT_EQ(manifest.entries.size(), 2u);
}

TEST(HashedFilePath, LayoutRule)
{
    // Only an unencrypted backup in the database layout uses a folder named by the id's first two
    // characters; the other three combinations are flat.
    const std::string id = "31bb7ba8914766d4ba40d6dfb6113c8b614be442";
    struct Case
    {
        bool encrypted;
        bool databaseLayout;
        std::string expected;
    };
    for (const Case& c : {Case {false, true, "/b/31/" + id}, Case {false, false, "/b/" + id},
                          Case {true, true, "/b/" + id}, Case {true, false, "/b/" + id}}) {
        EXPECT_EQ(hashedFilePath("/b", id, c.encrypted, c.databaseLayout), c.expected);
    }
    // A trailing slash on the folder does not double the separator.
    EXPECT_EQ(hashedFilePath("/b/", id, false, true), "/b/31/" + id);
}

// The paths a walk asks for answer as reachablePathOf does, though each two-digit folder is
// looked at only once: a linked folder refuses every file in it, the first and the later ones.
TEST(ReachablePaths, AnswerAsEachFileAloneWould)
{
    TempFolder temp;
    // The two-character prefixes pick the folder in the two-level layout: ab is real, cd is a link
    // out of the backup, and ef does not exist.
    const std::string inFolder = "ab" + std::string(38, '1');
    const std::string firstLinked = "cd" + std::string(38, '2');
    const std::string laterLinked = "cd" + std::string(38, '3');
    const std::string missingFolder = "ef" + std::string(38, '4');
    std::filesystem::create_directories(temp / "backup/ab");
    std::filesystem::create_directories(temp / "outside");
    writeFile(temp / ("backup/ab/" + inFolder), "in the backup");
    writeFile(temp / ("outside/" + firstLinked), "not the backup's");
    writeFile(temp / ("outside/" + laterLinked), "not the backup's");
    std::filesystem::create_symlink(temp / "outside", temp / "backup/cd");
    // The repeated ids ask again after their folder has been looked at, which is where a cached
    // answer could differ from reachablePathOf.
    const std::string ids[] = {inFolder,    firstLinked, laterLinked, missingFolder,
                               "not-an-id", inFolder,    laterLinked};
    for (const bool encrypted : {false, true}) {
        for (const bool databaseLayout : {true, false}) {
            // All four layout combinations are checked, including the flat ones, where the link
            // folder is not on the path at all.
            const StoredFiles files {temp / "backup", encrypted, databaseLayout};
            ReachablePaths paths(files);
            for (const std::string& id : ids) {
                SCOPED_TRACE(id + (encrypted ? " encrypted" : "") +
                             (databaseLayout ? " two-level" : " flat"));
                EXPECT_EQ(paths.pathOf(id), files.reachablePathOf(id));
            }
        }
    }
    // The two-level unencrypted layout spelled out: files under the linked folder give an empty
    // path, while an absent folder still gives its path.
    const StoredFiles files {temp / "backup", false, true};
    ReachablePaths paths(files);
    EXPECT_EQ(paths.pathOf(inFolder), temp / ("backup/ab/" + inFolder));
    EXPECT_EQ(paths.pathOf(firstLinked), "");
    EXPECT_EQ(paths.pathOf(laterLinked), "");
    EXPECT_EQ(paths.pathOf(missingFolder), temp / ("backup/ef/" + missingFolder)) << "missing, not refused";
}

TEST(LoadManifest, ChoosesTheFormatByWhatTheFolderHolds)
{
    TempFolder temp;
    BackupBuilder modern(temp / "modern", ManifestFormat::Database);
    modern.addFile("HomeDomain", "Library/one", "1");
    modern.write();
    LoadedManifest manifest;
    ASSERT_EQ(loadManifestFromFolder(temp / "modern", manifest), 0);
    EXPECT_TRUE(manifest.databaseLayout);
    EXPECT_EQ(domainPaths(manifest.entries), std::vector<std::string> {"HomeDomain-Library/one"});

    // The decrypted manifest beside an encrypted one is read instead.
    writeManifestDatabase(
        temp / "modern/Manifest.db-decypted",
        {{storedFileId("HomeDomain", "Library/decrypted"), "HomeDomain", "Library/decrypted"}});
    ASSERT_EQ(loadManifestFromFolder(temp / "modern", manifest), 0);
    EXPECT_EQ(domainPaths(manifest.entries), std::vector<std::string> {"HomeDomain-Library/decrypted"});

    BackupBuilder old(temp / "old", ManifestFormat::Mbdb);
    old.addFile("HomeDomain", "Library/two", "2");
    old.write();
    ASSERT_EQ(loadManifestFromFolder(temp / "old", manifest), 0);
    EXPECT_FALSE(manifest.databaseLayout);
    EXPECT_EQ(domainPaths(manifest.entries), std::vector<std::string> {"HomeDomain-Library/two"});
    // The mbdb backup uses the flat layout, and the builder put the file where its id points.
    EXPECT_TRUE(std::filesystem::exists(old.storedPath(manifest.entries[0].fileId)));

    std::filesystem::create_directory(temp / "empty");
    // An empty folder gives Missing, leaves no entries from the previous load, and creates no
    // Manifest.db.
    EXPECT_EQ(loadManifestFromFolder(temp / "empty", manifest), result::Missing);
    EXPECT_TRUE(manifest.entries.empty());
    EXPECT_FALSE(std::filesystem::exists(temp / "empty/Manifest.db"));
}

TEST(LoadManifest, BothFormatsGiveTheSameEntriesForTheSameFiles)
{
    TempFolder temp;
    BackupBuilder modern(temp / "modern", ManifestFormat::Database);
    BackupBuilder old(temp / "old", ManifestFormat::Mbdb);
    // The same files in the same order go into both builders, so the entries can be compared index
    // by index.
    for (BackupBuilder* backup : {&modern, &old}) {
        backup->addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", "jpeg");
        backup->addFile("AppDomain-net.whatsapp.WhatsApp", "Documents/ChatStorage.sqlite", "db");
        backup->write();
    }
    LoadedManifest fromDatabase;
    LoadedManifest fromMbdb;
    ASSERT_EQ(loadManifestFromFolder(temp / "modern", fromDatabase), 0);
    ASSERT_EQ(loadManifestFromFolder(temp / "old", fromMbdb), 0);
    ASSERT_EQ(fromDatabase.entries.size(), fromMbdb.entries.size());
    for (std::size_t index = 0; index < fromMbdb.entries.size(); ++index) {
        EXPECT_EQ(fromDatabase.entries[index].domainPath, fromMbdb.entries[index].domainPath);
        EXPECT_EQ(fromDatabase.entries[index].fileId, fromMbdb.entries[index].fileId);
        // The modern backup stores each file under its two-character folder, since it is neither
        // encrypted nor flat.
        EXPECT_TRUE(std::filesystem::exists(
            hashedFilePath(temp / "modern", fromDatabase.entries[index].fileId, false, true)));
    }
}

} // namespace
} // namespace lumidex
