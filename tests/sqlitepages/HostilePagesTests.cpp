// Damaged and hostile database files: the carver does bounded work, never reads outside the
// file and reports no false rows.
#include "sqlitepages/DeletedRowCarver.h"
#include "sqlitepages/FoundRows.h"
#include "sqlitepages/PageCarver.h"
#include "tests/fixtures/DeletedRows.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/sqlitepages/CarverTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>

namespace lumidex::tests {
namespace {

// Reads the whole file in binary mode, so the byte offsets used below match the file exactly.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::string& path, const std::string& bytes)
{
    // The temporary stream truncates the file, writes the bytes and closes before the next line
    // runs, so the carver reads the complete damaged copy.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Stores a 32-bit value big-endian, as SQLite's file format does; for example 0x01020304 becomes
// the bytes 01 02 03 04. Offset plus four must lie within the string.
void put32(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    for (int index = 0; index < 4; ++index) {
        bytes[offset + index] = static_cast<char>(value >> (24 - 8 * index));
    }
}

std::uint32_t get32(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int index = 0; index < 4; ++index) {
        // Casting through unsigned char keeps bytes of 0x80 and above from sign-extending into the
        // upper bits.
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + index]);
    }
    return value;
}

// A database with a free list and overflow chains, which each case then damages. Overflow pages
// and free-list trunks begin with the number of the next page.
std::string freedDatabase(const fixtures::TempFolder& folder)
{
    const std::string path = folder / "freed.sqlite";
    writeNotes(path, numberedNotes(60, 5000));
    // Deleting 40 of the 60 rows, each with a 5000-byte title, puts leaf pages and their overflow
    // pages on the free list, which gives the damages below something to corrupt.
    fixtures::changeDatabase(path, "DELETE FROM note WHERE id <= 40;", false);
    return readAll(path);
}

struct Damage
{
    const char* fault;
    std::function<void(std::string&)> apply;
    // When false, the damage cuts every path to the deleted rows, so any row reported would be
    // false.
    bool mayFindRows; // the free list still leads to real deleted rows
};

TEST(HostilePages, DamagedFilesGiveBoundedWorkAndOnlyRealRows)
{
    fixtures::TempFolder folder;
    const std::string original = freedDatabase(folder);
    const std::uint32_t pageSize = 4096;
    // The offsets below assume 4096-byte pages, so the test stops if the page size stored at bytes
    // 16 and 17 differs.
    ASSERT_EQ((static_cast<unsigned char>(original[16]) << 8) | static_cast<unsigned char>(original[17]),
              4096);
    // Header offset 32 holds the first free-list trunk page number. Page 1 holds the header, so a
    // trunk must be a later page.
    const std::uint32_t trunk = get32(original, 32);
    ASSERT_GT(trunk, 1u);
    // Pages are numbered from 1, so trunk page 5, for example, starts at byte 4 * 4096 = 16384.
    const std::size_t trunkAt = std::size_t {trunk - 1} * pageSize;

    const Damage damages[] = {
        {"page size not a power of two",
         [](std::string& bytes) { bytes[16] = 0x03, bytes[17] = static_cast<char>(0xE8); }, false},
        {"free list trunk names itself", [&](std::string& bytes) { put32(bytes, trunkAt, trunk); }, true},
        {"free list trunk out of range", [](std::string& bytes) { put32(bytes, 32, 0x7FFFFFFF); }, false},
        {"trunk claims more leaves than fit",
         [&](std::string& bytes) { put32(bytes, trunkAt + 4, 0xFFFFFFF0); }, true},
        {"leaf numbers out of range",
         [&](std::string& bytes) {
             // Overwrites the first ten leaf entries (40 bytes, four per entry) with page numbers
             // far past the file.
             for (std::size_t at = trunkAt + 8; at < trunkAt + 8 + 40; at += 4) {
                 put32(bytes, at, 0xFFFFFF00);
             }
         },
         true},
        {"truncated last page", [](std::string& bytes) { bytes.resize(bytes.size() - 1000); }, true},
        {"overflow chains loop on themselves",
         [&](std::string& bytes) {
             for (std::size_t page = 1; page < bytes.size() / pageSize; ++page) {
                 // Tree pages begin with a nonzero type byte. A zero first byte matches pages that
                 // begin with a next-page number below 2^24, such as overflow pages and trunks.
                 if (bytes[page * pageSize] == 0) {
                     // Byte offset page * pageSize belongs to page number page + 1, so each such
                     // page names itself as its own successor.
                     put32(bytes, page * pageSize, static_cast<std::uint32_t>(page + 1));
                 }
             }
         },
         true},
        {"overflow chains run past the file",
         [&](std::string& bytes) {
             for (std::size_t page = 1; page < bytes.size() / pageSize; ++page) {
                 if (bytes[page * pageSize] == 0) {
                     put32(bytes, page * pageSize, 0xFFFFFFFF);
                 }
             }
         },
         true},
        {"every free byte random",
         [&](std::string& bytes) {
             // The fixed seed makes every run see the same bytes. Page 1 is left intact, so the
             // header and schema still parse.
             std::mt19937 random(7);
             for (std::size_t at = pageSize; at < bytes.size(); ++at) {
                 bytes[at] = static_cast<char>(random());
             }
         },
         false},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.fault);
        // Each damage starts from a fresh copy of the undamaged bytes and overwrites the same
        // file.
        std::string bytes = original;
        damage.apply(bytes);
        const std::string path = folder / "damaged.sqlite";
        writeAll(path, bytes);
        const auto rows = carveNotes(path);
        if (!damage.mayFindRows) {
            EXPECT_TRUE(rows.empty());
        }
        for (const auto& row : rows) {
            // ASSERT ends the loop for this damage at the first garbage title, so the later checks
            // never parse it for an id.
            ASSERT_EQ(row.values.at(1).bytes.substr(0, 6), "title ") << "a false row";
            EXPECT_LE(idOfTitle(row), 40) << "a live row reported as deleted";
            EXPECT_EQ(row.values[1].bytes, titleOf(idOfTitle(row), 5000)) << "a false row";
        }
    }
}

TEST(HostilePages, RandomPagesBehindAValidHeaderGiveNoRows)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "random.sqlite";
    writeNotes(path, {});
    std::string bytes = readAll(path);
    // Keeps only page 1, with its header and schema, and drops the empty table's pages.
    bytes.resize(4096);
    std::mt19937 random(11);
    for (int page = 0; page < 200; ++page) {
        std::string content(4096, '\0');
        for (char& byte : content) {
            byte = static_cast<char>(random());
        }
        // Half the pages pretend to be table leaf pages, so their cells and gaps are read.
        if (page % 2 == 0) {
            // 0x0D marks a table leaf page in SQLite's format.
            content[0] = 0x0D;
        }
        bytes += content;
    }
    // Points the free list at page 3, whose bytes are random, so the trunk's next pointer and leaf
    // entries are random too.
    put32(bytes, 32, 3); // a free list whose trunk is random too
    writeAll(path, bytes);
    EXPECT_TRUE(carveNotes(path).empty());
}

// An empty table leaf page (its content starts at the page's end), held in a buffer of exactly
// its size as a log frame's page is: the gap below the content start is searched without
// reading past the page.
TEST(HostilePages, EmptyLeafPageIsSearchedWithinItsBytes)
{
    constexpr std::size_t pageSize = 4096;
    const auto buffer = std::make_unique<char[]>(pageSize);
    // Nonzero filler makes the gap look like possible record bytes instead of zeroed space.
    std::fill_n(buffer.get(), pageSize, '\x55');
    buffer[0] = 0x0D;
    const std::vector<sqlitepages::TableShape> tables {noteShape()};
    sqlitepages::DatabaseHeader header;
    header.pageSize = pageSize;
    header.usableSize = pageSize;
    const std::function<bool()> noStop;
    sqlitepages::CarvingBudget budget({}, noStop);
    sqlitepages::PageCarver carver(tables, header, {}, budget);
    sqlitepages::LeafLayout layout;
    // Eight bytes is the header of a leaf page, and there are no cell pointers after it, so the
    // gap runs from byte 8 to the page's end.
    layout.pointersEnd = 8;
    layout.contentStart = pageSize;
    sqlitepages::FoundRows rows(budget);
    // The view covers exactly the buffer, so any read past the page end would fall outside the
    // allocation.
    carver.carveFreeSpace(std::string_view(buffer.get(), pageSize), layout, std::nullopt, rows);
    EXPECT_TRUE(rows.rows().empty());
}

// Rewrites the checksums of a log from frame `from` on, as a writer of a hostile log would.
void resealLog(std::string& log, std::size_t pageSize)
{
    // The low bit of the log's magic number selects big-endian checksum words.
    const bool bigEndian = (static_cast<unsigned char>(log[3]) & 1) != 0;
    const auto word = [&log, bigEndian](std::size_t at) {
        const std::uint32_t value = get32(log, at);
        return bigEndian ? value : __builtin_bswap32(value);
    };
    std::uint32_t first = 0, second = 0;
    // The two sums carry over from the header into every frame, so each frame's checksum depends
    // on all earlier ones.
    const auto extend = [&](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; at += 8) {
            first += word(at) + second;
            second += word(at + 4) + first;
        }
    };
    // The log header's first 24 bytes are summed into its checksum at bytes 24 to 31.
    extend(0, 24);
    put32(log, 24, first);
    put32(log, 28, second);
    // Frames start after the 32-byte header and take 24 + pageSize bytes each. A partial frame at
    // the end is left unsealed.
    for (std::size_t frame = 32; frame + 24 + pageSize <= log.size(); frame += 24 + pageSize) {
        // A frame's checksum covers the first 8 bytes of its header and its page, and is stored at
        // frame offsets 16 and 20.
        extend(frame, frame + 8);
        extend(frame + 24, frame + 24 + pageSize);
        put32(log, frame + 16, first);
        put32(log, frame + 20, second);
    }
}

// A commit frame may claim any database size; the carving trusts no more pages than the file
// and the log can hold.
TEST(HostilePages, ALogThatClaimsAHugeDatabaseIsReadWithinItsSize)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "logged.sqlite";
    writeNotes(path, numberedNotes(10, 40));
    fixtures::changeInLog(path, "", "DELETE FROM note WHERE id IN (4, 7);");
    std::string log = readAll(path + "-wal");
    ASSERT_GE(log.size(), 32 + 24 + 4096u);
    for (std::size_t frame = 32; frame + 24 + 4096 <= log.size(); frame += 24 + 4096) {
        // A nonzero database size at frame offset 4 marks a commit frame.
        if (get32(log, frame + 4) != 0) {
            put32(log, frame + 4, 0xFFFFFFF0);
        }
    }
    // The checksums are rewritten so the carver still accepts the altered commit frames.
    resealLog(log, 4096);
    writeAll(path + "-wal", log);
    std::vector<sqlitepages::CarvedRow> rows;
    sqlitepages::CarvingWork work;
    EXPECT_EQ(sqlitepages::carveDeletedRows(path, {noteShape()}, rows, {}, {}, &work), 0);
    EXPECT_EQ(idsOf(rows), (std::set<std::int64_t> {4, 7}));
    const std::size_t frames = (log.size() - 32) / (24 + 4096);
    // Page 1 counts toward both terms, and each log frame can add at most one page.
    EXPECT_LE(work.databasePages, std::filesystem::file_size(path) / 4096 + frames);
}

TEST(HostilePages, NoFileOrNoDatabaseGivesNoRows)
{
    fixtures::TempFolder folder;
    std::vector<sqlitepages::CarvedRow> rows;
    const std::vector<sqlitepages::TableShape> tables {noteShape()};
    // A missing file is an error.
    EXPECT_NE(sqlitepages::carveDeletedRows(folder / "missing.sqlite", tables, rows), 0);
    writeAll(folder / "text.sqlite", "not a database at all");
    // A file that is not a database gives no rows but no error.
    EXPECT_EQ(sqlitepages::carveDeletedRows(folder / "text.sqlite", tables, rows), 0);
    std::filesystem::create_symlink(folder / "text.sqlite", folder / "link.sqlite");
    // The link points at a readable file, yet carving through it fails.
    EXPECT_NE(sqlitepages::carveDeletedRows(folder / "link.sqlite", tables, rows), 0);
    EXPECT_TRUE(rows.empty());
}

} // namespace
} // namespace lumidex::tests
