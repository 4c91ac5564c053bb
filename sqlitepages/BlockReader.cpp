/*
 * Runs a producer thread that fills a ring of slots with consecutive page runs while next() takes
 * them in the same order; one mutex and condition variable guard the shared counts m_ready,
 * m_holding and m_taken, so a slot is never written while it counts as ready or held. next() gives
 * back the slot it handed over before it waits for another, so the caller holds at most one. The
 * destructor sets m_stopping and joins the thread.
 */
#include "sqlitepages/BlockReader.h"

#include <algorithm>

namespace lumidex::sqlitepages {

BlockReader::BlockReader(ReadAt read, std::size_t pageSize, std::uint32_t pageCount,
                         std::size_t pagesPerBlock, std::size_t bufferCount)
    : m_read(std::move(read))
    , m_pageSize(pageSize)
    , m_pageCount(pageCount)
    , m_pagesPerBlock(std::clamp<std::size_t>(pagesPerBlock, 1, std::max<std::uint32_t>(pageCount, 1)))
{
    // A small file needs no more buffers than it has blocks.
    const std::size_t blocks = (std::size_t {pageCount} + m_pagesPerBlock - 1) / m_pagesPerBlock;
    // At least two slots, at most one per block: pageCount 10 with 4 pages per block makes 3
    // blocks, so a bufferCount of 8 gives 3 slots.
    m_slots.resize(std::clamp<std::size_t>(blocks, 2, std::max<std::size_t>(bufferCount, 2)));
    for (Slot& slot : m_slots) {
        slot.bytes = std::make_unique_for_overwrite<char[]>(m_pagesPerBlock * m_pageSize);
    }
    // With no pages, next() returns an empty block at once and readBlocks never loops.
    m_finished = pageCount == 0;
    m_thread = std::thread([this] { readBlocks(); });
}

BlockReader::~BlockReader()
{
    {
        const std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

std::int32_t BlockReader::next(Block& block)
{
    std::unique_lock lock(m_lock);
    if (m_holding) {
        m_holding = false;
        m_taken = (m_taken + 1) % m_slots.size();
        m_changed.notify_all();
    }
    m_changed.wait(lock, [this] { return m_ready > 0 || m_finished; });
    block = {};
    // No ready slot here means the reader finished and every filled slot was taken, so the caller
    // gets an empty block and 0.
    if (m_ready == 0) {
        return 0;
    }
    --m_ready;
    m_holding = true;
    const Slot& slot = m_slots[m_taken];
    // The failed slot is held like any other; m_finished was set when it was filled, so the
    // following call returns 0 with an empty block.
    if (slot.error != 0) {
        return slot.error;
    }
    block.firstPage = slot.firstPage;
    block.pages = std::string_view(slot.bytes.get(), slot.wholePages * m_pageSize);
    return 0;
}

void BlockReader::readBlocks()
{
    std::size_t filling = 0;
    std::uint64_t number = 1;
    bool ended = m_pageCount == 0;
    while (!ended) {
        {
            std::unique_lock lock(m_lock);
            // A slot is free unless every one is filled or held by next().
            m_changed.wait(lock,
                           [this] { return m_stopping || m_ready + (m_holding ? 1 : 0) < m_slots.size(); });
            if (m_stopping) {
                return;
            }
        }
        // Only this thread writes a free slot, and next() reads it only after it counts as ready.
        Slot& slot = m_slots[filling];
        // The last block may be shorter: with 10 pages, 4 per block and number 9, it reads min(4,
        // 2) = 2 pages.
        const std::size_t pages =
            static_cast<std::size_t>(std::min<std::uint64_t>(m_pagesPerBlock, m_pageCount - number + 1));
        std::size_t got = 0;
        slot.error = m_read((number - 1) * m_pageSize, slot.bytes.get(), pages * m_pageSize, got);
        slot.firstPage = static_cast<std::uint32_t>(number);
        // A partial trailing page is dropped, and a short read ends the reading below.
        slot.wholePages = std::min(got, pages * m_pageSize) / m_pageSize;
        number += pages;
        ended = slot.error != 0 || slot.wholePages < pages || number > m_pageCount;
        {
            const std::lock_guard lock(m_lock);
            ++m_ready;
            m_finished = ended;
        }
        m_changed.notify_all();
        filling = (filling + 1) % m_slots.size();
    }
}

} // namespace lumidex::sqlitepages
