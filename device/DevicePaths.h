// Turns a path that the device names into a local path below the backup root, or refuses it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumidex {

// root + "/" + devicePath with ".", ".." and repeated separators resolved, when that stays
// below root and no component already on disk is a symbolic link (the last one included);
// nothing for the root itself, an empty or absolute path, a NUL byte, a path longer than 4096
// bytes or anything that leads outside.
std::optional<std::string> confinedDevicePath(const std::string& root, std::string_view devicePath);

} // namespace lumidex
