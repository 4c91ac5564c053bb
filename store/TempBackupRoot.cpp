#include "store/TempBackupRoot.h"

#include "platform/Paths.h"

namespace lumidex {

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

} // namespace lumidex
