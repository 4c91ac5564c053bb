// Turns a path that the device names into a local path below the backup root, or refuses it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumidex {

// root + "/" + devicePath when the result stays below root after resolving ".", "..",
// repeated and leading separators, and every symbolic link already on disk along the way;
// nothing for the root itself, an empty path, a NUL byte or anything that leads outside.
std::optional<std::string> confinedDevicePath(const std::string& root, std::string_view devicePath);

} // namespace lumidex
