// The process list from /proc: each numeric entry's "exe" link names the file it runs; the
// kernel lets us read only the links of our own processes.
#include "platform/Processes.h"

#include "platform/Folders.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace lumidex::platform {

std::vector<int> processesRunning(const std::string& executablePath)
{
    std::vector<int> found;
    std::vector<FolderEntry> entries;
    if (executablePath.empty() || listFolder("/proc", entries) != 0) {
        return found;
    }
    const std::string replaced = executablePath + " (deleted)";
    for (const FolderEntry& entry : entries) {
        if (!entry.isFolder || entry.name.empty() || entry.name.size() > 9 ||
            entry.name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // Root may read every process's link; only the user's own processes are ours to end.
        struct stat owner
        { };
        const std::string folder = "/proc/" + entry.name;
        if (stat(folder.c_str(), &owner) != 0 || owner.st_uid != geteuid()) {
            continue;
        }
        std::array<char, 4096> target {};
        const std::string link = folder + "/exe";
        const ssize_t length = readlink(link.c_str(), target.data(), target.size() - 1);
        if (length <= 0) {
            continue;
        }
        const std::string executable(target.data(), static_cast<std::size_t>(length));
        if (executable == executablePath || executable == replaced) {
            found.push_back(std::stoi(entry.name));
        }
    }
    return found;
}

std::int32_t terminateProcess(int processId)
{
    if (processId <= 0) {
        return EINVAL;
    }
    // SIGKILL, as a termination request could be blocked by a mask the player inherited.
    return kill(processId, SIGKILL) == 0 ? 0 : errno;
}

bool processExists(int processId)
{
    // A process of another user answers EPERM: it exists all the same.
    return processId > 0 && (::kill(processId, 0) == 0 || errno == EPERM);
}

} // namespace lumidex::platform
