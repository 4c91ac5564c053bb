// The folder of the running program, and joining and splitting paths with the platform
// separator. The program's other folders are in platform/ProgramPaths.h.
#pragma once

#include <string>
#include <string_view>

namespace lumidex::platform {

constexpr char pathSeparator = '/';

// The folder of the running executable, ending in the separator. Empty when unknown.
std::string programFolder();

// Joins two path pieces with exactly one separator between them (an empty piece adds nothing).
std::string joinPath(std::string_view base, std::string_view name);

// The last component of a path, ignoring trailing separators.
std::string fileName(std::string_view path);

// The path without its last component and without a trailing separator.
std::string parentPath(std::string_view path);

} // namespace lumidex::platform
