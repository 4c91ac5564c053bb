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

constexpr const char* tempBackupFolderName = "Varnholt_tmp_backup";

// Picks the temp backup root: the work folder's "Varnholt_tmp_backup" when the
// application-data volume has at least `roomyVolumeBytes` free; otherwise that folder at the
// root of the removable, fixed or remote volume with the most free bytes (the first of equals,
// never one with none free); and when no volume qualifies, the work folder again, so callers
// always get a folder they can write to.
std::string pickTempBackupRoot(const std::string& workFolder,
                               std::optional<std::uint64_t> applicationDataFreeBytes,
                               const std::vector<VolumeSpace>& volumes);

} // namespace lumidex
