// Volumes from /proc/self/mounts; free space from statvfs().
#include "platform/Volumes.h"

#include <algorithm>
#include <array>
#include <mntent.h>
#include <string_view>
#include <sys/statvfs.h>
#include <unistd.h>

namespace lumidex::platform {

namespace {

// Remote file-system types are checked first, so a read-only NFS mount is still Remote. Only after
// that do read-only mounts and devices outside /dev become Other: "tmpfs" on device "tmpfs" is
// Other, and ext4 on /dev/sda1 is Fixed.
VolumeKind kindOfMount(std::string_view type, std::string_view device, std::string_view options)
{
    constexpr std::array remoteTypes = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs"};
    if (std::find(remoteTypes.begin(), remoteTypes.end(), type) != remoteTypes.end()) {
        return VolumeKind::Remote;
    }
    // Matches "ro" only as a whole comma-separated option. "rw,errors=remount-ro" ends in "-ro",
    // not ",ro", so it stays writable.
    const bool readOnly = options == "ro" || options.starts_with("ro,") ||
        options.find(",ro,") != options.npos || options.ends_with(",ro");
    if (readOnly || !device.starts_with("/dev/")) {
        return VolumeKind::Other;
    }
    constexpr std::array removableTypes = {"vfat", "exfat", "ntfs", "ntfs3", "fuseblk", "hfsplus", "udf"};
    if (std::find(removableTypes.begin(), removableTypes.end(), type) != removableTypes.end()) {
        return VolumeKind::Removable;
    }
    return VolumeKind::Fixed;
}

} // namespace

std::optional<std::uint64_t> freeBytes(const std::string& path)
{
    struct statvfs info = {};
    // An empty path is refused before statvfs is called.
    if (path.empty() || ::statvfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // Blocks available to unprivileged users: the blocks reserved for root are not ours to fill.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

std::vector<Volume> mountedVolumes()
{
    std::vector<Volume> volumes;
    FILE* table = ::setmntent("/proc/self/mounts", "r");
    // An unreadable mount table gives an empty list, not a failure.
    if (!table) {
        return volumes;
    }
    mntent entry {};
    std::array<char, 4096> buffer {};
    while (::getmntent_r(table, &entry, buffer.data(), static_cast<int>(buffer.size()))) {
        const std::string mountPoint = entry.mnt_dir;
        // A repeated mount point keeps the position of its first mount but takes the kind of its
        // latest, so the list stays in mount order with each point once.
        const auto known = std::find_if(volumes.begin(), volumes.end(),
                                        [&](const Volume& volume) { return volume.rootPath == mountPoint; });
        const VolumeKind kind = kindOfMount(entry.mnt_type, entry.mnt_fsname, entry.mnt_opts);
        if (known != volumes.end()) {
            known->kind = kind; // a later mount over the same point hides the earlier one
        } else {
            volumes.push_back({mountPoint, kind});
        }
    }
    ::endmntent(table);
    return volumes;
}

} // namespace lumidex::platform
