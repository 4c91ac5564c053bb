// Path helpers over /proc/self/exe.
#include "platform/Paths.h"

#include <array>
#include <unistd.h>

namespace lumidex::platform {

std::string programFolder()
{
    std::array<char, 4096> buffer {};
    // readlink writes no terminating zero and returns the length, so the string is built from that
    // length. Example: "/usr/bin/lumidex" gives "/usr/bin/".
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) {
        return {};
    }
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    return parentPath(path) + pathSeparator;
}

std::string joinPath(std::string_view base, std::string_view name)
{
    // Leading separators of `name` are dropped so it cannot restart at the root: "/home/u" and
    // "/.config" give "/home/u/.config"; an empty base gives `name` alone.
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
    // Trailing separators are ignored, but a lone "/" is kept.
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
    // Examples: "/usr/bin/" gives "/usr", "/usr" gives "/", and "name", having no separator, gives
    // "".
    if (slash == std::string_view::npos) {
        return {};
    }
    if (slash == 0) {
        return std::string(1, pathSeparator);
    }
    return std::string(path.substr(0, slash));
}

} // namespace lumidex::platform
