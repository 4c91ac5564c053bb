// The carving's reading thread hands over every page once, in order, from a fixed ring of
// buffers: never a block it is still overwriting, nothing past a file that ended early or a
// failed read, and it stops and is joined whenever the carving ends.
#include "platform/ResultCodes.h"
#include "sqlitepages/BlockReader.h"
#include "tests/fixtures/DeletedRows.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/sqlitepages/CarverTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>

namespace lumidex::tests {
namespace {

using sqlitepages::BlockReader;

constexpr std::size_t pageSize = 512;

// Bytes that tell each page and each offset in it apart.
std::string pagesOf(std::size_t count)
{
    std::string bytes(count * pageSize, '\0');
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        bytes[at] = static_cast<char>((at / pageSize) * 31 + at % 251);
    }
    return bytes;
}

// A file in memory that counts its reads, lets a test wait for a number of them, and can fail
// the read at one offset.
class MemoryFile
{
public:
    explicit MemoryFile(std::string bytes, std::optional<std::uint64_t> failingOffset = std::nullopt)
        : m_bytes(std::move(bytes))
        , m_failingOffset(failingOffset)
    { }

    BlockReader::ReadAt reader()
    {
        return [this](std::uint64_t offset, char* buffer, std::size_t capacity, std::size_t& got) {
            const std::lock_guard lock(m_lock);
            ++m_reads;
            m_changed.notify_all();
            got = 0;
            if (offset == m_failingOffset) {
                return std::int32_t {EIO};
            }
            if (offset < m_bytes.size()) {
                got = std::min<std::size_t>(capacity, m_bytes.size() - offset);
                std::memcpy(buffer, m_bytes.data() + offset, got);
            }
            return std::int32_t {0};
        };
    }

    std::size_t reads()
    {
        const std::lock_guard lock(m_lock);
        return m_reads;
    }

    void waitForReads(std::size_t count)
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_reads >= count; });
    }

    const std::string& bytes() const { return m_bytes; }

private:
    const std::string m_bytes;
    const std::optional<std::uint64_t> m_failingOffset;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::size_t m_reads = 0;
};

// Takes every block left and returns their pages joined, checking that they follow one another
// from `firstPage`.
std::string readAll(BlockReader& reader, std::int32_t& result, std::size_t firstPage = 1)
{
    std::string joined;
    BlockReader::Block block;
    while ((result = reader.next(block)) == 0 && !block.pages.empty()) {
        EXPECT_EQ(block.firstPage, firstPage + joined.size() / pageSize);
        EXPECT_EQ(block.pages.size() % pageSize, 0u);
        joined += block.pages;
    }
    return joined;
}

struct ReadCase
{
    std::size_t filePages;   // what the file holds
    std::uint32_t pageCount; // what the header claims
    std::size_t pagesPerBlock;
    std::size_t buffers;
    std::size_t reads; // a short block is the last one read
};

class BlockReading : public testing::TestWithParam<ReadCase>
{ };

TEST_P(BlockReading, HandsOverEveryWholePageOnceInOrderAndEndsWhereTheFileEnds)
{
    const ReadCase read = GetParam();
    MemoryFile file(pagesOf(read.filePages) + std::string(pageSize / 2, 'x')); // half a page more
    std::int32_t result = -1;
    std::string joined;
    {
        BlockReader reader(file.reader(), pageSize, read.pageCount, read.pagesPerBlock, read.buffers);
        joined = readAll(reader, result);
    }
    EXPECT_EQ(result, 0);
    const std::size_t expectedPages = std::min<std::size_t>(read.filePages, read.pageCount);
    EXPECT_EQ(joined, file.bytes().substr(0, expectedPages * pageSize));
    EXPECT_EQ(file.reads(), read.reads);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockReading,
                         testing::Values(ReadCase {0, 0, 4, 3, 0},     // no page
                                         ReadCase {1, 1, 4, 3, 1},     // less than a block
                                         ReadCase {12, 12, 4, 3, 3},   // whole blocks, as many as buffers
                                         ReadCase {50, 50, 4, 2, 13},  // many blocks through two buffers
                                         ReadCase {50, 50, 7, 8, 8},   // the last block is short
                                         ReadCase {10, 16, 4, 3, 3},   // the file ends inside a block
                                         ReadCase {8, 16, 4, 3, 3},    // the file ends between blocks
                                         ReadCase {50, 20, 4, 3, 5})); // pages past the count stay unread

// The reader runs ahead only into free buffers: the block being carved and the ones waiting keep
// their bytes however far it got.
TEST(BlockReader, NeverOverwritesABlockThatWasNotHandedBack)
{
    constexpr std::size_t buffers = 3;
    MemoryFile file(pagesOf(40));
    BlockReader reader(file.reader(), pageSize, 40, 2, buffers);
    BlockReader::Block first;
    ASSERT_EQ(reader.next(first), 0);
    file.waitForReads(buffers); // the held block and every other buffer filled
    EXPECT_EQ(first.pages, file.bytes().substr(0, 2 * pageSize));
    std::int32_t result = -1;
    const std::string rest = readAll(reader, result, 3);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rest, file.bytes().substr(2 * pageSize));
}

TEST(BlockReader, AFailedReadGivesItsCodeAfterTheBlocksReadBeforeAndReadsNoFurther)
{
    MemoryFile file(pagesOf(40), 8 * pageSize); // the third block of four pages
    std::int32_t result = -1;
    std::string joined;
    {
        BlockReader reader(file.reader(), pageSize, 40, 4, 3);
        joined = readAll(reader, result);
    }
    EXPECT_EQ(result, EIO);
    EXPECT_EQ(joined, file.bytes().substr(0, 8 * pageSize));
    EXPECT_EQ(file.reads(), 3u);
}

// A carving that stops or passes a budget drops the reader at once: the reading thread, waiting
// for a buffer or not, ends without reading the rest of the file.
TEST(BlockReader, EndsWithTheCarvingWhereverItIs)
{
    constexpr std::size_t buffers = 3;
    MemoryFile file(pagesOf(400));
    {
        BlockReader reader(file.reader(), pageSize, 400, 2, buffers);
        BlockReader::Block block;
        ASSERT_EQ(reader.next(block), 0);
        file.waitForReads(buffers); // now waiting for a buffer
    }
    EXPECT_EQ(file.reads(), buffers);
    {
        BlockReader dropped(file.reader(), pageSize, 400, 2, buffers);
    }
    EXPECT_LE(file.reads(), 2 * buffers);
}

// The carving of a file many blocks long stops early in its pass, its reader some blocks ahead.
TEST(BlockReader, AStopInTheMiddleOfALargeFileEndsTheCarving)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "large.sqlite";
    writeNotes(path, numberedNotes(48000, 400)); // some 22 MiB
    fixtures::changeDatabase(path, "DELETE FROM note WHERE id % 3 = 0;", false);

    std::vector<sqlitepages::CarvedRow> rows;
    int asked = 0;
    const auto stop = [&asked] { return ++asked > 10; };
    EXPECT_EQ(sqlitepages::carveDeletedRows(path, {noteShape()}, rows, stop), result::Stopped);
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(carveNotes(path).empty()) << "the same file carved to its end";
}

} // namespace
} // namespace lumidex::tests
