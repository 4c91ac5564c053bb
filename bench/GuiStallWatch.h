// The GUI thread's stalls while a window works: a timer that wants to run every millisecond,
// whose gaps between runs are the stalls. On a busy machine a gap may be the thread waiting for
// a processor, not working, so the CPU time the thread spent within a gap is kept too.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

namespace lumidex::bench {

class GuiStallWatch
{
public:
    GuiStallWatch();

    void start() { m_ticker.start(); }
    void stop() { m_ticker.stop(); }

    double longestGapMilliseconds() const { return static_cast<double>(m_longestGap) / 1e6; }
    double mostCpuInAGapMilliseconds() const { return static_cast<double>(m_mostCpuInAGap) / 1e6; }

private:
    void tick();

    QElapsedTimer m_clock;
    QTimer m_ticker;
    qint64 m_lastTick = 0;
    qint64 m_lastThreadCpu = 0;
    qint64 m_longestGap = 0;
    qint64 m_mostCpuInAGap = 0;
};

} // namespace lumidex::bench
