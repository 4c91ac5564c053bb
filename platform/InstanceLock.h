// The lock that lets only one copy of the program run for a user: a lock on a file in the
// program's runtime folder (platform/ProgramPaths.h), which the system drops when the holding
// process ends, however it ends.
#pragma once

#include <string>

namespace lumidex::platform {

class InstanceLock
{
public:
    enum class State
    {
        Held,          // this object holds the lock
        HeldElsewhere, // another process (or another InstanceLock) holds it
        Unavailable    // the lock file cannot be made or locked; nothing is known
    };

    // Tries once, without waiting, to take the lock of the file at `path` (made when missing).
    explicit InstanceLock(const std::string& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return m_state; }
    // The system's error code when the state is Unavailable, else 0.
    int error() const { return m_error; }

private:
    int m_descriptor = -1;
    State m_state = State::Unavailable;
    int m_error = 0;
};

} // namespace lumidex::platform
