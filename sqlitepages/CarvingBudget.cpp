#include "sqlitepages/CarvingBudget.h"

#include "platform/ResultCodes.h"

namespace lumidex::sqlitepages {

namespace {

// The stop callback is asked once every this many units of work: a unit costs at most one page
// read or one cell decoded, so a stop takes effect within a few milliseconds.
constexpr std::uint32_t unitsPerStopCheck = 64;

} // namespace

CarvingBudget::CarvingBudget(const CarvingLimits& limits, const std::function<bool()>& stopRequested)
    : m_limits(limits)
    , m_stopRequested(stopRequested)
{
    setInputPages(0);
}

void CarvingBudget::setInputPages(std::uint64_t pages)
{
    m_overflowPagesAllowed = m_limits.overflowPagesBase + m_limits.overflowPagesPerInputPage * pages;
}

bool CarvingBudget::step()
{
    if (m_stopped) {
        return false;
    }
    if (m_untilStopCheck == 0) {
        m_untilStopCheck = unitsPerStopCheck;
        if (m_stopRequested && m_stopRequested()) {
            m_stopped = true;
            return false;
        }
    }
    --m_untilStopCheck;
    return true;
}

bool CarvingBudget::takeOverflowPage()
{
    if (!step() || !seeking()) {
        return false;
    }
    if (m_work.overflowPagesRead >= m_overflowPagesAllowed) {
        noteLimit();
        return false;
    }
    ++m_work.overflowPagesRead;
    return true;
}

bool CarvingBudget::takeMemory(std::uint64_t bytes)
{
    if (!seeking()) {
        return false;
    }
    if (bytes > m_limits.memoryBytes - m_work.memoryBytes) {
        noteLimit();
        return false;
    }
    m_work.memoryBytes += bytes;
    return true;
}

bool CarvingBudget::takeLiveCells(std::uint64_t cells)
{
    if (cells > m_limits.liveCells - m_work.liveCells) {
        noteLimit();
        return false;
    }
    m_work.liveCells += cells;
    return true;
}

std::int32_t CarvingBudget::result() const
{
    if (m_stopped) {
        return result::Stopped;
    }
    return m_limitPassed ? result::ReadLimitReached : 0;
}

} // namespace lumidex::sqlitepages
