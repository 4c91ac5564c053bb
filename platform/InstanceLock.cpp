// The instance lock on flock(2): held per open file, so a second lock object in the same process
// is refused like a second process, and released by the kernel when the process dies.
#include "platform/InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace lumidex::platform {

InstanceLock::InstanceLock(const std::string& path)
{
    m_descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_descriptor < 0) {
        m_error = errno;
        return;
    }
    if (flock(m_descriptor, LOCK_EX | LOCK_NB) == 0) {
        m_state = State::Held;
        return;
    }
    if (errno == EWOULDBLOCK) {
        m_state = State::HeldElsewhere;
    } else {
        m_error = errno;
    }
    close(m_descriptor);
    m_descriptor = -1;
}

InstanceLock::~InstanceLock()
{
    if (m_descriptor >= 0) {
        close(m_descriptor);
    }
}

} // namespace lumidex::platform
