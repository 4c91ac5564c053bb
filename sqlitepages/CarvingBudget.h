// What the carving of one database may cost. A hostile file can point thousands of cells at one
// long overflow chain or make chains of pages that hold nothing, so every walk that is not the
// one sequential pass over the file and its log counts against a budget, the rows kept count
// against a memory budget, and a stop is asked for inside those walks, not only between blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace lumidex::sqlitepages {

// The most rows one database gives.
constexpr std::size_t mostCarvedRows = 200000;

// The defaults lie far above what real databases need. The benchmark's 1 GiB message database
// gives about 160,000 deleted rows of 1.5 KiB, some 300 MiB with their bookkeeping, hashes
// 370,000 live cells and reads no overflow page. In a sound file each overflow page belongs to
// one chain, which the file and each log image of the page holding its cell read once, so two
// reads for every page and frame, plus a margin for small files, is more than any real database
// asks for.
struct CarvingLimits
{
    std::size_t rows = mostCarvedRows; // deleted rows returned
    // The memory of the rows found (before the copies of live rows are dropped).
    std::uint64_t memoryBytes = 1ull << 30;
    // Live cells remembered (eight bytes each) to tell a moved row from a deleted one.
    std::uint64_t liveCells = 32ull << 20;
    // Overflow bytes the cells of one page image may read: two of the largest payloads.
    std::uint64_t overflowBytesPerImage = 32ull << 20;
    // The work budget: overflow pages read for the whole database and log are at most this
    // many for every page of the file and frame of the log, plus overflowPagesBase.
    std::uint64_t overflowPagesPerInputPage = 2;
    std::uint64_t overflowPagesBase = 65536;
};

// What a carving did, for the tests and the benchmark.
struct CarvingWork
{
    std::uint64_t cellsRead = 0;         // intact cells decoded (not the live ones hashed)
    std::uint64_t overflowPagesRead = 0; // across every chain
    std::uint64_t memoryBytes = 0;       // of the rows found
    std::uint64_t liveCells = 0;         // live cells hashed
    std::uint64_t framesRead = 0;        // log frames, counted once per pass
    std::uint64_t databasePages = 0;     // the pages the database has now, as the carving took it
};

// The budget of one carving, shared by its page carver, its log reader and its row store. Once a
// limit is passed no further rows are sought, though live cells are still hashed so that the
// rows found before can be told from live ones; once a stop is asked for, everything ends.
class CarvingBudget
{
public:
    CarvingBudget(const CarvingLimits& limits, const std::function<bool()>& stopRequested);

    // Fixes the work budget from the size of the input.
    void setInputPages(std::uint64_t pages);

    // One unit of work (a page, a cell, a frame); asks the stop callback every few units.
    // False once a stop came.
    bool step();
    // Whether rows are still sought: no limit passed and no stop.
    bool seeking() const { return !m_limitPassed && !m_stopped; }
    // One overflow page about to be read; false when the work budget is spent or rows are no
    // longer sought.
    bool takeOverflowPage();
    // Memory of a row about to be kept; false when the memory budget would be passed.
    bool takeMemory(std::uint64_t bytes);
    // Live cells about to be remembered; false when there are too many.
    bool takeLiveCells(std::uint64_t cells);
    // Notes that something was left out for a limit; no further rows are sought.
    void noteLimit() { m_limitPassed = true; }

    bool stopped() const { return m_stopped; }
    // 0, result::Stopped, or result::ReadLimitReached when a limit was passed.
    std::int32_t result() const;

    const CarvingLimits& limits() const { return m_limits; }
    CarvingWork& work() { return m_work; }
    const CarvingWork& work() const { return m_work; }

private:
    CarvingLimits m_limits;
    const std::function<bool()>& m_stopRequested;
    CarvingWork m_work;
    std::uint64_t m_overflowPagesAllowed = 0;
    std::uint32_t m_untilStopCheck = 0;
    bool m_stopped = false;
    bool m_limitPassed = false;
};

} // namespace lumidex::sqlitepages
