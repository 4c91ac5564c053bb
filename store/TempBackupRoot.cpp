#include "store/TempBackupRoot.h"

#include "platform/Folders.h"
#include "platform/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumidex {

namespace {

// Whether `path` is (or, missing, now is) a folder of the current user's that only that user may
// enter. Judged on the opened folder, so that nothing can be swapped in between the check and the
// change of its mode.
bool isPrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return false;
    }
    struct stat status
    { };
    // A folder others could write to may already hold what they put there.
    const bool ours = ::fstat(folder, &status) == 0 && S_ISDIR(status.st_mode) &&
        status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
        ((status.st_mode & 07777) == 0700 || ::fchmod(folder, 0700) == 0);
    ::close(folder);
    return ours;
}

} // namespace

std::string pickTempBackupRoot(const std::string& workFolder,
                               std::optional<std::uint64_t> applicationDataFreeBytes,
                               const std::vector<VolumeSpace>& volumes)
{
    if (applicationDataFreeBytes && *applicationDataFreeBytes >= roomyVolumeBytes) {
        return platform::joinPath(workFolder, tempBackupFolderName);
    }
    const VolumeSpace* best = nullptr;
    for (const VolumeSpace& volume : volumes) {
        if (volume.kind == platform::VolumeKind::Other || !volume.freeBytes || *volume.freeBytes == 0) {
            continue;
        }
        if (!best || *volume.freeBytes > *best->freeBytes) {
            best = &volume;
        }
    }
    return platform::joinPath(best ? best->rootPath : workFolder, tempBackupFolderName);
}

std::string claimTempBackupRoot(const std::string& picked, const std::string& workFolder)
{
    const std::string workRoot = platform::joinPath(workFolder, tempBackupFolderName);
    for (const std::string& candidate : {picked, workRoot}) {
        const std::string parent = platform::parentPath(candidate);
        platform::createFolderWithParents(parent);
        if (isPrivateFolder(candidate)) {
            return candidate;
        }
        std::string fresh;
        if (platform::createFreshPrivateFolder(parent, tempBackupFolderName, fresh) == 0) {
            return fresh;
        }
    }
    // Nothing could be made at all: whatever is written there will fail and say so.
    return workRoot;
}

} // namespace lumidex
