#include "store/ReportGate.h"

namespace lumidex {

void ReportGate::hold()
{
    std::lock_guard lock(m_lock);
    m_held = true;
}

void ReportGate::release()
{
    {
        std::lock_guard lock(m_lock);
        m_held = false;
    }
    m_changed.notify_all();
}

void ReportGate::cancel()
{
    {
        std::lock_guard lock(m_lock);
        m_cancelled = true;
        m_held = false;
    }
    m_changed.notify_all();
}

bool ReportGate::isCancelled() const
{
    std::lock_guard lock(m_lock);
    return m_cancelled;
}

bool ReportGate::isHeld() const
{
    std::lock_guard lock(m_lock);
    return m_held;
}

bool ReportGate::pass()
{
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return !m_held || m_cancelled; });
    return !m_cancelled;
}

} // namespace lumidex
