// The gate that a worker's progress reports pass through: a window holds it to make the worker
// wait at its next report (pause, or while it asks whether to stop), and cancels it to make
// every later report answer "stop". Safe to use from any thread.
#pragma once

#include <condition_variable>
#include <mutex>

namespace lumidex {

class ReportGate
{
public:
    void hold();
    void release();
    // Releases a held gate for good: every later pass() answers false.
    void cancel();
    bool isHeld() const;
    bool isCancelled() const;

    // Waits while the gate is held; returns false once it is cancelled.
    bool pass();

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_cancelled = false;
};

} // namespace lumidex
