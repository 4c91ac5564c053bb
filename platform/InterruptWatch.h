// Ctrl-C and termination requests for command-line runs, delivered as a plain call on a
// thread of its own instead of a signal handler, so the callback may take locks and stop work
// the normal way.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace lumidex::platform {

class InterruptWatch
{
public:
    // Must be made before any other thread starts, so that every thread inherits the blocked
    // interrupt and only the watch receives it. `onInterrupt` runs on the watch's thread.
    explicit InterruptWatch(std::function<void()> onInterrupt);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    bool interrupted() const { return m_interrupted.load(); }

private:
    std::function<void()> m_onInterrupt;
    std::atomic<bool> m_interrupted {false};
    std::atomic<bool> m_done {false};
    std::thread m_thread;
};

} // namespace lumidex::platform
