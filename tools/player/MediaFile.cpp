// Checks of a player's file before it is handed to the library.
#include "tools/player/MediaFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace lumidex::player {

std::string mediaFileProblem(const std::string& path)
{
    if (path.empty()) {
        return "no file was named";
    }
    // Opened without blocking, so that a named pipe in place of the file cannot hang the check.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        return errno == ENOENT ? "no such file"
                               : std::string("cannot open the file: ") + std::strerror(errno);
    }
    struct stat status
    { };
    const bool statusRead = fstat(file, &status) == 0;
    close(file);
    if (!statusRead || !S_ISREG(status.st_mode)) {
        return "not a regular file";
    }
    if (status.st_size == 0) {
        return "the file is empty";
    }
    return {};
}

std::string fileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string absoluteMediaPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

} // namespace lumidex::player
