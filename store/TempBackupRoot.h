// The choice of the folder that receives fresh device backups and decrypted copies.
#pragma once

#include "platform/Volumes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumidex {

// Free space of one candidate volume.
struct VolumeSpace
{
    std::string rootPath;
    platform::VolumeKind kind = platform::VolumeKind::Other;
    std::optional<std::uint64_t> freeBytes;
};

// More than 15 GiB free on the application-data volume keeps temporary backups there.
constexpr std::uint64_t roomyVolumeBytes = (std::uint64_t {15} << 30) + 1;

constexpr const char* tempBackupFolderName = "lumidex_tmp_backup";

// Picks the temp backup root: the work folder's "lumidex_tmp_backup" when the
// application-data volume has at least `roomyVolumeBytes` free; otherwise that folder at the
// root of the removable, fixed or remote volume with the most free bytes (the first of equals,
// never one with none free); and when no volume qualifies, the work folder again, so callers
// always get a folder they can write to.
std::string pickTempBackupRoot(const std::string& workFolder,
                               std::optional<std::uint64_t> applicationDataFreeBytes,
                               const std::vector<VolumeSpace>& volumes);

// The temp backup root to use for the `picked` one. A shared volume may hold a folder of that
// name made by another user, who could then swap files in it or stop its clean-up; so `picked`
// is used only when it is ours alone: made with mode 0700 when missing, else a real folder (not
// a symbolic link, checked on the opened folder) of the current user's that no one else may
// write to, which is then closed to others (0700). Otherwise a fresh folder beside it, named
// "lumidex_tmp_backup" and six characters, made only for us; and when that cannot be made
// either, the work folder's "lumidex_tmp_backup" or a fresh one there by the same rules.
std::string claimTempBackupRoot(const std::string& picked, const std::string& workFolder);

} // namespace lumidex
