// Folder operations over POSIX directory streams and stat().
#include "platform/Folders.h"

#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lumidex::platform {

namespace {

// An empty path counts as absent without asking the system; stat follows symbolic links, so a link
// answers for its target.
bool statPath(const std::string& path, struct stat& info)
{
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

} // namespace

std::int32_t listFolder(const std::string& folder, std::vector<FolderEntry>& entries)
{
    // Cleared first, so a folder that cannot be opened leaves no entries from an earlier call.
    entries.clear();
    DIR* stream = ::opendir(folder.c_str());
    if (!stream) {
        return errno;
    }
    std::int32_t readError = 0;
    for (;;) {
        // readdir returns null both at the end of the folder and on failure; only errno, reset
        // before each call, tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (!entry) {
            readError = errno;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        bool folderEntry = entry->d_type == DT_DIR;
        // Some file systems report DT_UNKNOWN, and a link's type says nothing of its target, so
        // both are settled by stat through isFolder: a link to a folder lists as a folder.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            folderEntry = isFolder(joinPath(folder, name));
        }
        entries.push_back({name, folderEntry});
    }
    ::closedir(stream);
    // readdir gives no set order, so sorting makes two listings of an unchanged folder equal.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return readError;
}

std::int32_t createFolderWithParents(const std::string& folder)
{
    if (folder.empty()) {
        return ENOENT;
    }
    // A folder already there, one reached through a link included, ends the recursion.
    if (isFolder(folder)) {
        return 0;
    }
    const std::string parent = parentPath(folder);
    // Parents are made from the top down: for "a/b/c" with only "a" present, the call for "a/b"
    // finds "a" and makes "a/b", then this call makes "a/b/c". parentPath("/") is "/" and a single
    // relative name has an empty parent, so both stop here.
    if (!parent.empty() && parent != folder) {
        if (const std::int32_t error = createFolderWithParents(parent); error != 0) {
            return error;
        }
    }
    if (::mkdir(folder.c_str(), 0755) == 0) {
        return 0;
    }
    // EEXIST can mean another process made the folder meanwhile, or that a file holds the name;
    // the last test tells which.
    const int error = errno;
    if (error != EEXIST) {
        return error;
    }
    return isFolder(folder) ? 0 : ENOTDIR;
}

std::int32_t createPrivateFolder(const std::string& folder)
{
    const std::string parent = parentPath(folder);
    // The parents get the ordinary mode 0755; only the last folder is made private.
    if (!parent.empty() && parent != folder) {
        if (const std::int32_t error = createFolderWithParents(parent); error != 0) {
            return error;
        }
    }
    // An existing folder passes this step and is judged by the ownership test below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return errno;
    }
    // The test uses lstat, so a link or another user's folder is refused before chmod, which would
    // follow a link.
    if (!isOwnFolder(folder)) {
        return EPERM;
    }
    // mkdir's mode is reduced by the umask and a folder already there keeps its old mode, so chmod
    // sets exactly 0700 in both cases.
    return ::chmod(folder.c_str(), 0700) == 0 ? 0 : errno;
}

std::int32_t createFreshPrivateFolder(const std::string& parent, const std::string& prefix,
                                      std::string& folder)
{
    folder.clear();
    if (const std::int32_t error = createFolderWithParents(parent); error != 0) {
        return error;
    }
    // mkdtemp rewrites the trailing X's in place and makes the folder with mode 0700: parent
    // "/tmp" and prefix "lumidex-" give "/tmp/lumidex-XXXXXX" before the call.
    std::string name = joinPath(parent, prefix + std::string(freshFolderSuffixLength, 'X'));
    if (!::mkdtemp(name.data())) {
        return errno;
    }
    // Set only on success, so `folder` stays empty on every failure.
    folder = std::move(name);
    return 0;
}

bool pathExists(const std::string& path)
{
    struct stat info = {};
    return statPath(path, info);
}

bool entryExists(const std::string& path)
{
    struct stat info = {};
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

bool isFolder(const std::string& path)
{
    struct stat info = {};
    return statPath(path, info) && S_ISDIR(info.st_mode);
}

bool isOwnFolder(const std::string& path)
{
    struct stat info = {};
    return !path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::getuid();
}

bool isRegularFile(const std::string& path)
{
    struct stat info = {};
    return statPath(path, info) && S_ISREG(info.st_mode);
}

bool isWritableFolder(const std::string& path)
{
    // Creating an entry needs both write and search permission on the folder; access checks them
    // with the real user id.
    return isFolder(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::int32_t removeEmptyFolder(const std::string& folder)
{
    // rmdir refuses a folder that still has entries, so nothing inside is deleted.
    return ::rmdir(folder.c_str()) == 0 ? 0 : errno;
}

} // namespace lumidex::platform
