// Confinement of device paths: the path is resolved by its text first, then every component
// that already exists on disk is looked at without following it, so that neither ".." nor a
// symbolic link can lead out of the backup root.
#include "device/DevicePaths.h"

#include <sys/stat.h>
#include <vector>

namespace lumidex {

namespace {

// No path of a backup is longer; a longer one would only fail later with ENAMETOOLONG.
constexpr std::size_t maxDevicePathLength = 4096;

// The components of a relative path with "." and empty ones dropped and ".." applied; nothing
// when ".." climbs above the start.
std::optional<std::vector<std::string_view>> resolvedComponents(std::string_view path)
{
    std::vector<std::string_view> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view component = path.substr(start, end - start);
        if (component == "..") {
            if (components.empty()) {
                return std::nullopt;
            }
            components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        start = end + 1;
    }
    return components;
}

} // namespace

std::optional<std::string> confinedDevicePath(const std::string& root, std::string_view devicePath)
{
    if (root.empty() || devicePath.empty() || devicePath.size() > maxDevicePathLength ||
        devicePath.front() == '/' || devicePath.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const auto components = resolvedComponents(devicePath);
    if (!components || components->empty()) {
        return std::nullopt;
    }
    std::string path = root;
    bool onDisk = true;
    for (const std::string_view component : *components) {
        path += '/';
        path += component;
        struct stat info
        { };
        if (onDisk && ::lstat(path.c_str(), &info) != 0) {
            onDisk = false; // nothing below a missing component exists either
        }
        if (onDisk && S_ISLNK(info.st_mode)) {
            return std::nullopt;
        }
    }
    return path;
}

} // namespace lumidex
