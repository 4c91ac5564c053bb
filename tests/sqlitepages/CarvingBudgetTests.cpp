// A hostile file can make one long overflow chain look like thousands of rows: free-list leaf
// pages whose cell pointers all lead to one cell, cells that share a chain, chains of pages that
// hold nothing. The carving reads such a chain once per page image at most, stops inside it when
// asked, and ends with ReadLimitReached, keeping what it found, when a budget is spent.
#include "platform/ResultCodes.h"
#include "sqlitepages/DeletedRowCarver.h"
#include "tests/fixtures/DeletedRows.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/sqlitepages/CarverTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumidex::tests {
namespace {

constexpr std::size_t pageSize = 4096;

void put16(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    bytes[offset] = static_cast<char>(value >> 8);
    bytes[offset + 1] = static_cast<char>(value);
}

void put32(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    put16(bytes, offset, value >> 16);
    put16(bytes, offset + 2, value & 0xFFFF);
}

std::string varint(std::uint64_t value)
{
    std::string bytes;
    do {
        bytes.insert(bytes.begin(), static_cast<char>((value & 0x7F) | (bytes.empty() ? 0 : 0x80)));
        value >>= 7;
    } while (value != 0);
    return bytes;
}

// The payload of a note row: NULL row id, the title, a date, the flag 1.
std::string notePayload(const std::string& title)
{
    const std::string types = std::string(1, '\0') + varint(13 + 2 * title.size()) + "\x07\x09";
    std::string payload = varint(1 + types.size()) + types + title;
    payload += std::string("\x41\xD4\xDC\x93\x80\x20\x00\x00", 8);
    return payload;
}

struct HostileShape
{
    const char* name;
    std::size_t leafPages;    // free-list leaf pages
    std::size_t cellsPerLeaf; // distinct cells of a leaf, every one starting the same chain
    std::size_t pointersPerCell;
    bool chainHoldsText;        // else the chain pages are zero but for their next-page numbers
    std::size_t rows;           // rows the carving finds
    std::size_t mostChainReads; // overflow pages it may read, in chains
};

constexpr std::size_t usable = pageSize, leastLocal = (usable - 12) * 32 / 255 - 23, perPage = usable - 4;

// A title of about 1 MiB whose row keeps only the least local payload on its page, so that many
// pointers and cells fit there. Its payload is 16 bytes longer: a header of eight, a date of eight.
std::size_t hostileTitleLength()
{
    std::size_t length = 1024 * 1024;
    while ((length + 16 - leastLocal) % perPage <= usable - 35 - leastLocal) {
        ++length;
    }
    return length;
}

// An empty note database followed by a free-list trunk (page 3), the leaf pages and one chain.
std::string hostileDatabase(const fixtures::TempFolder& folder, const HostileShape& shape,
                            std::size_t& chainPages)
{
    const std::string path = folder / "base.sqlite";
    writeNotes(path, {});
    std::ifstream in(path, std::ios::binary);
    std::string bytes {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    bytes.resize(2 * pageSize);

    const std::string payload = notePayload(titleOf(9001, hostileTitleLength()));
    const std::size_t local = leastLocal;
    if (payload.size() != hostileTitleLength() + 16) {
        throw std::logic_error("the payload is not as long as thought");
    }
    chainPages = (payload.size() - local + perPage - 1) / perPage;
    const std::uint32_t firstLeaf = 4;
    const auto chainStart = static_cast<std::uint32_t>(firstLeaf + shape.leafPages);

    std::string trunk(pageSize, '\0');
    put32(trunk, 4, static_cast<std::uint32_t>(shape.leafPages));
    for (std::size_t leaf = 0; leaf < shape.leafPages; ++leaf) {
        put32(trunk, 8 + 4 * leaf, static_cast<std::uint32_t>(firstLeaf + leaf));
    }
    bytes += trunk;
    for (std::size_t leaf = 0; leaf < shape.leafPages; ++leaf) {
        std::string page(pageSize, '\0');
        std::size_t contentStart = pageSize;
        std::vector<std::size_t> starts;
        for (std::size_t cell = 0; cell < shape.cellsPerLeaf; ++cell) {
            std::string localPart = payload.substr(0, local);
            if (cell > 0) {
                localPart.back() = static_cast<char>('a' + cell); // the cells differ in their bodies
            }
            std::string bytesOfCell =
                varint(payload.size()) + varint(9001) + localPart + std::string(4, '\0');
            put32(bytesOfCell, bytesOfCell.size() - 4, chainStart);
            contentStart -= bytesOfCell.size();
            page.replace(contentStart, bytesOfCell.size(), bytesOfCell);
            starts.push_back(contentStart);
        }
        const std::size_t pointers = shape.cellsPerLeaf * shape.pointersPerCell;
        if (8 + 2 * pointers > contentStart) {
            throw std::logic_error("the pointers do not fit the page");
        }
        page[0] = 0x0D;
        put16(page, 3, static_cast<std::uint32_t>(pointers));
        put16(page, 5, static_cast<std::uint32_t>(contentStart));
        for (std::size_t index = 0; index < pointers; ++index) {
            put16(page, 8 + 2 * index, static_cast<std::uint32_t>(starts[index % starts.size()]));
        }
        bytes += page;
    }
    for (std::size_t chain = 0; chain < chainPages; ++chain) {
        std::string page(pageSize, '\0');
        if (chain + 1 < chainPages) {
            put32(page, 0, static_cast<std::uint32_t>(chainStart + chain + 1));
        }
        if (shape.chainHoldsText) {
            const std::size_t from = local + chain * perPage;
            page.replace(4, std::min(perPage, payload.size() - from), payload.substr(from, perPage));
        }
        bytes += page;
    }
    put32(bytes, 28, static_cast<std::uint32_t>(bytes.size() / pageSize));
    put32(bytes, 32, 3);
    put32(bytes, 36, static_cast<std::uint32_t>(1 + shape.leafPages));
    const std::string hostile = folder / "hostile.sqlite";
    std::ofstream(hostile, std::ios::binary | std::ios::trunc) << bytes;
    return hostile;
}

const HostileShape hostileShapes[] = {
    {"one cell behind 1500 pointers on three leaves", 3, 1, 1500, true, 1, 1},
    {"the same with a chain of zeroed pages", 3, 1, 1500, false, 0, 3},
    {"four cells of each leaf start one chain", 3, 4, 150, true, 3, 3},
    {"the same with a chain of zeroed pages", 3, 4, 150, false, 0, 3},
};

TEST(CarvingBudget, PointersAndCellsThatShareAChainReadItOncePerLeaf)
{
    for (const HostileShape& shape : hostileShapes) {
        SCOPED_TRACE(shape.name);
        fixtures::TempFolder folder;
        std::size_t chainPages = 0;
        const std::string path = hostileDatabase(folder, shape, chainPages);
        std::vector<sqlitepages::CarvedRow> rows;
        sqlitepages::CarvingWork work;
        EXPECT_EQ(sqlitepages::carveDeletedRows(path, {noteShape()}, rows, {}, {}, &work), 0);
        ASSERT_EQ(rows.size(), shape.rows);
        for (const auto& row : rows) {
            // The cells differ in one byte of their local payload only.
            const std::string_view title = row.values[1].bytes;
            EXPECT_TRUE(title.size() == hostileTitleLength() && title.starts_with("title 9001 x") &&
                        title.ends_with("xxxx"))
                << "not the whole row";
        }
        EXPECT_LE(work.overflowPagesRead, shape.mostChainReads * chainPages);
        EXPECT_GE(work.overflowPagesRead, chainPages);
    }
}

TEST(CarvingBudget, AStopReachesTheWalkOfAnOverflowChain)
{
    fixtures::TempFolder folder;
    std::size_t chainPages = 0;
    const std::string path = hostileDatabase(folder, hostileShapes[1], chainPages);
    int asked = 0;
    const auto stopOnSecondQuestion = [&asked] { return ++asked >= 2; };
    std::vector<sqlitepages::CarvedRow> rows;
    sqlitepages::CarvingWork work;
    EXPECT_EQ(sqlitepages::carveDeletedRows(path, {noteShape()}, rows, stopOnSecondQuestion, {}, &work),
              result::Stopped);
    EXPECT_TRUE(rows.empty());
    EXPECT_LT(work.overflowPagesRead, chainPages) << "the stop waited for the chain's end";
}

struct LimitCase
{
    const char* name;
    sqlitepages::CarvingLimits limits;
};

// Passing a limit ends the carving with ReadLimitReached and keeps real deleted rows found before.
TEST(CarvingBudget, APassedLimitKeepsTheRowsFoundBefore)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "long.sqlite";
    writeNotes(path, numberedNotes(200, 5000));
    fixtures::changeDatabase(path, "DELETE FROM note WHERE id <= 100;", false);
    std::vector<sqlitepages::CarvedRow> all;
    ASSERT_EQ(sqlitepages::carveDeletedRows(path, {noteShape()}, all), 0);
    ASSERT_GE(all.size(), 80u);

    const auto limited = [](auto change) {
        sqlitepages::CarvingLimits limits;
        change(limits);
        return limits;
    };
    const LimitCase cases[] = {
        {"rows", limited([](auto& limits) { limits.rows = 10; })},
        {"memory", limited([](auto& limits) { limits.memoryBytes = 100 * 1024; })},
        {"overflow pages", limited([](auto& limits) {
             limits.overflowPagesBase = 40;
             limits.overflowPagesPerInputPage = 0;
         })},
        {"overflow bytes of one page", limited([](auto& limits) { limits.overflowBytesPerImage = 4096; })},
        {"live cells", limited([](auto& limits) { limits.liveCells = 20; })},
    };
    for (const LimitCase& item : cases) {
        SCOPED_TRACE(item.name);
        std::vector<sqlitepages::CarvedRow> rows;
        sqlitepages::CarvingWork work;
        EXPECT_EQ(sqlitepages::carveDeletedRows(path, {noteShape()}, rows, {}, item.limits, &work),
                  result::ReadLimitReached);
        EXPECT_LT(rows.size(), all.size());
        EXPECT_LE(work.memoryBytes, item.limits.memoryBytes);
        for (const auto& row : rows) {
            EXPECT_LE(idOfTitle(row), 100) << "a live row";
            EXPECT_EQ(row.values.at(1).bytes, titleOf(idOfTitle(row), 5000));
        }
    }
}

} // namespace
} // namespace lumidex::tests
