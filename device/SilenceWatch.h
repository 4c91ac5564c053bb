// Measures how long a device has been silent. The library's receive waits up to 30 s per call,
// so the silence is counted in time, not in polls. One limit holds for every wait of a backup:
// between two device-link messages and inside a file transfer alike.
#pragma once

#include <chrono>

namespace lumidex {

// How long an attached device may stay silent before a running backup gives up (about 130 s).
std::chrono::milliseconds deviceSilenceLimit();
void setDeviceSilenceLimit(std::chrono::milliseconds limit);

class SilenceWatch
{
public:
    using Clock = std::chrono::steady_clock;

    SilenceWatch(Clock::duration limit, Clock::time_point start)
        : m_limit(limit)
        , m_lastHeard(start)
    { }

    void heard(Clock::time_point now) { m_lastHeard = now; }
    // Whether the device has said nothing for longer than the limit.
    bool exceeded(Clock::time_point now) const { return now - m_lastHeard > m_limit; }

private:
    Clock::duration m_limit;
    Clock::time_point m_lastHeard;
};

} // namespace lumidex
