// The stop registry of a scan and the per-thread read scopes.
#include "records/ReadControl.h"

#include <sqlite3.h>

#include <algorithm>

namespace lumidex {

namespace {

thread_local ReadScope* innermostScope = nullptr;

} // namespace

void ReadStop::stop()
{
    m_stopped = true;
    std::lock_guard lock(m_lock);
    for (sqlite3* connection : m_running) {
        sqlite3_interrupt(connection);
    }
}

ReadStop::Running::Running(ReadStop* stop, sqlite3* connection)
    : m_stop(stop)
    , m_connection(connection)
{
    if (m_stop) {
        std::lock_guard lock(m_stop->m_lock);
        m_stop->m_running.push_back(m_connection);
    }
}

ReadStop::Running::~Running()
{
    if (m_stop) {
        std::lock_guard lock(m_stop->m_lock);
        const auto found = std::find(m_stop->m_running.begin(), m_stop->m_running.end(), m_connection);
        if (found != m_stop->m_running.end()) {
            m_stop->m_running.erase(found);
        }
    }
}

ReadScope::ReadScope(ReadStop* stop, const ReadLimits& limits)
    : m_stop(stop)
    , m_limits(limits)
    , m_outer(innermostScope)
{
    innermostScope = this;
}

ReadScope::~ReadScope()
{
    innermostScope = m_outer;
}

ReadScope* ReadScope::current()
{
    return innermostScope;
}

bool ReadScope::countSteps(std::uint64_t steps)
{
    m_steps += steps;
    if (m_steps > m_limits.vmSteps) {
        m_limitReached = true;
    }
    return !m_limitReached;
}

bool ReadScope::countRow(std::uint64_t bytes)
{
    if (m_rows + 1 > m_limits.rows || m_bytes + bytes > m_limits.bytes) {
        m_limitReached = true;
        return false;
    }
    ++m_rows;
    m_bytes += bytes;
    return !m_limitReached;
}

} // namespace lumidex
