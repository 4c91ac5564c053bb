// Folder listing and creation, and existence tests for paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumidex::platform {

struct FolderEntry
{
    std::string name;
    bool isFolder = false;
};

// Lists the entries of a folder except "." and "..", sorted by name (byte order) so that the
// listing is the same on every run. Returns 0, or the system's error code when the folder
// cannot be read (entries then stays empty).
std::int32_t listFolder(const std::string& folder, std::vector<FolderEntry>& entries);

// Creates a folder and every missing parent. Returns 0 when the folder exists afterwards, else
// the system's error code of the folder that could not be made (ENOTDIR when something that is
// not a folder is in the way, as any path through it would answer).
std::int32_t createFolderWithParents(const std::string& folder);

// Creates a folder (and its missing parents) that only the current user may enter: a folder
// already there must be a real folder of the current user's and is closed to others (mode
// 0700). Returns 0, or the system's code (EPERM for a folder of someone else's or a link).
std::int32_t createPrivateFolder(const std::string& folder);

// How many characters createFreshPrivateFolder adds to its prefix.
constexpr std::size_t freshFolderSuffixLength = 6;

// Creates a new folder inside `parent` (made first when missing) whose name is `prefix` followed
// by six characters that no other folder there has, open only to the current user (0700), and
// sets `folder` to its path. Returns 0, or the system's code (folder then empty).
std::int32_t createFreshPrivateFolder(const std::string& parent, const std::string& prefix,
                                      std::string& folder);

bool pathExists(const std::string& path);
// Whether anything is at `path`, a dangling symbolic link included (the link is not followed).
bool entryExists(const std::string& path);
bool isFolder(const std::string& path);
bool isRegularFile(const std::string& path);

// Whether `path` is a real folder (not a symbolic link to one) that belongs to the current user,
// so that the program may delete what it left there.
bool isOwnFolder(const std::string& path);

// Whether the current user may create entries in the folder.
bool isWritableFolder(const std::string& path);

// Removes the folder when it is empty; returns 0 or the system's error code (ENOTEMPTY when
// something is still in it).
std::int32_t removeEmptyFolder(const std::string& folder);

} // namespace lumidex::platform
