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

std::string ReachablePaths::pathOf(std::string_view fileId)
{
    if (m_files.encrypted || !m_files.databaseLayout || !isFileId(fileId)) {
        return m_files.reachablePathOf(fileId);
    }
    const auto digit = [](char character) {
        return character <= '9' ? character - '0' : character - 'a' + 10;
    };
    Folder& folder = m_folders[static_cast<std::size_t>(digit(fileId[0]) * 16 + digit(fileId[1]))];
    std::string path = m_files.pathOf(fileId);
    if (folder == Folder::Unknown) {
        folder = platform::isSymbolicLink(platform::parentPath(path)) ? Folder::Link : Folder::Reachable;
    }
    return folder == Folder::Link ? std::string() : path;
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
