// Path helpers over the XDG base-directory rules and /proc/self/exe.
#include "platform/Paths.h"

#include <array>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace lumidex::platform {

std::string applicationDataFolder()
{
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && dataHome[0] == '/') {
        return dataHome;
    }
    const char* home = std::getenv("HOME");
    if (!home || home[0] == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || home[0] == '\0') {
        return {};
    }
    return joinPath(joinPath(home, ".local"), "share");
}

std::string programFolder()
{
    std::array<char, 4096> buffer {};
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) {
        return {};
    }
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    return parentPath(path) + pathSeparator;
}

std::string joinPath(std::string_view base, std::string_view name)
{
    while (!name.empty() && name.front() == pathSeparator) {
        name.remove_prefix(1);
    }
    std::string joined(base);
    if (name.empty()) {
        return joined;
    }
    if (!joined.empty() && joined.back() != pathSeparator) {
        joined += pathSeparator;
    }
    joined += name;
    return joined;
}

std::string fileName(std::string_view path)
{
    while (path.size() > 1 && path.back() == pathSeparator) {
        path.remove_suffix(1);
    }
    const auto slash = path.rfind(pathSeparator);
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string parentPath(std::string_view path)
{
    while (path.size() > 1 && path.back() == pathSeparator) {
        path.remove_suffix(1);
    }
    const auto slash = path.rfind(pathSeparator);
    if (slash == std::string_view::npos) {
        return {};
    }
    if (slash == 0) {
        return std::string(1, pathSeparator);
    }
    return std::string(path.substr(0, slash));
}

} // namespace lumidex::platform
