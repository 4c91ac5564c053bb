/*
 * Each tick of the 1 ms timer compares the elapsed clock and this thread's CPU clock with the
 * previous tick's, keeping the largest difference of each.
 */
#include "bench/GuiStallWatch.h"

#include <algorithm>
#include <ctime>

namespace lumidex::bench {

namespace {

qint64 threadCpuNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

GuiStallWatch::GuiStallWatch()
{
    m_clock.start();
    m_ticker.setInterval(1);
    QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
}

void GuiStallWatch::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    const qint64 threadCpu = threadCpuNanoseconds();
    // Zero means no tick has run yet, so the first tick only records a starting point instead of
    // counting the whole time since construction as a gap.
    if (m_lastTick != 0) {
        m_longestGap = std::max(m_longestGap, now - m_lastTick);
        m_mostCpuInAGap = std::max(m_mostCpuInAGap, threadCpu - m_lastThreadCpu);
    }
    m_lastTick = now;
    m_lastThreadCpu = threadCpu;
}

} // namespace lumidex::bench
