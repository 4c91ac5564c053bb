// Volumes of this machine and their free space, in place of the drive letters of other
// systems.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumidex::platform {

enum class VolumeKind
{
    Removable,
    Fixed,
    Remote,
    Other // memory, pseudo and read-only file systems: never a place for backups
};

struct Volume
{
    std::string rootPath; // the mount point
    VolumeKind kind = VolumeKind::Other;
};

// Free bytes that the current user can write on the volume holding `path`; nothing when the
// query fails.
std::optional<std::uint64_t> freeBytes(const std::string& path);

// The mounted volumes in mount order, each mount point once.
std::vector<Volume> mountedVolumes();

} // namespace lumidex::platform
