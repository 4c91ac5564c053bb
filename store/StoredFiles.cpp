// A backup is untrusted: a stored file, or the folder of the first two digits that holds it, may
// be a symbolic link to anywhere on the computer. Such files are treated as unreachable.
#include "store/StoredFiles.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace lumidex {

std::string StoredFiles::reachablePathOf(std::string_view fileId) const
{
    if (!isFileId(fileId)) {
        return {};
    }
    std::string path = pathOf(fileId);
    if (!encrypted && databaseLayout && platform::isSymbolicLink(platform::parentPath(path))) {
        return {};
    }
    return path;
}

bool StoredFiles::holds(std::string_view fileId) const
{
    if (!isFileId(fileId)) {
        return false;
    }
    const std::string path = pathOf(fileId);
    return platform::pathExists(path) || platform::isSymbolicLink(path);
}

} // namespace lumidex
