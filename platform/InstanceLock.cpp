// The instance lock on flock(2): held per open file, so a second lock object in the same process
// is refused like a second process, and released by the kernel when the process dies.
#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumidex::platform {

namespace {

bool isPrivateFolderOfThisUser(const std::string& path)
{
    struct stat status
    { };
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
        (status.st_mode & 077) == 0;
}

} // namespace

std::string userRuntimeFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        struct stat status
        { };
        if (stat(runtime, &status) == 0 && S_ISDIR(status.st_mode)) {
            return runtime;
        }
    }
    const char* temporary = std::getenv("TMPDIR");
    std::string base = temporary && temporary[0] == '/' ? temporary : "/tmp";
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    const std::string folder = base + "/lumidex-runtime-" + std::to_string(geteuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    // A folder that someone else made in our place, or a link, is not ours to trust.
    return isPrivateFolderOfThisUser(folder) ? folder : std::string();
}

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
