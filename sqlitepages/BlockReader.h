// Reads a file's pages in large blocks on a thread of its own, a few blocks ahead of the one
// being carved: copying the file out of the page cache costs about as much as carving it, so the
// two overlap on two cores. Memory is a fixed number of blocks, whatever the file's size.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace lumidex::sqlitepages {

class BlockReader
{
public:
    // Reads `capacity` bytes at `offset` into the buffer, fewer only where the file ends; returns
    // 0 or the system's error code (as platform::InputFile::readAt).
    using ReadAt = std::function<std::int32_t(std::uint64_t offset, char* buffer, std::size_t capacity,
                                              std::size_t& bytesRead)>;

    // Starts reading pages 1 to `pageCount` of `pageSize` bytes, `pagesPerBlock` at a time, into
    // `bufferCount` buffers (two at least; no more than a small file has blocks). `read` is called
    // only on the reading thread.
    BlockReader(ReadAt read, std::size_t pageSize, std::uint32_t pageCount, std::size_t pagesPerBlock,
                std::size_t bufferCount);
    // Stops the reading thread and waits for it (a read under way ends first).
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    struct Block
    {
        std::uint32_t firstPage = 0;
        std::string_view pages; // whole pages only; empty once no page is left
    };

    // Waits for the next block and hands it over; the block handed over before goes back to be
    // read into, so its bytes must no longer be used. The pages end after the last one, or after
    // the whole pages of a block that the file ended in (a file that shrank). Returns 0, or the
    // error code of a failed read once every block read before it was handed over.
    std::int32_t next(Block& block);

private:
    struct Slot
    {
        std::unique_ptr<char[]> bytes;
        std::uint32_t firstPage = 0;
        std::size_t wholePages = 0;
        std::int32_t error = 0;
    };

    void readBlocks();

    const ReadAt m_read;
    const std::size_t m_pageSize;
    const std::uint32_t m_pageCount;
    const std::size_t m_pagesPerBlock;
    std::vector<Slot> m_slots; // a ring: the reader fills them in turn, next() takes them in turn
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::size_t m_ready = 0; // filled slots not yet taken
    bool m_holding = false;  // whether next() handed over a slot that is not back yet
    std::size_t m_taken = 0; // the slot next() takes next
    bool m_finished = false; // the reader filled its last slot
    bool m_stopping = false;
    std::thread m_thread; // last, so that it starts after everything it uses
};

} // namespace lumidex::sqlitepages
