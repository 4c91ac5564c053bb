// What a folder tree holds, to tell afterwards whether a program changed anything in it: every
// entry's relative path with its kind, size and a hash of its bytes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace lumidex::fuzz {

using FolderSnapshot = std::map<std::string, std::string>; // relative path -> kind, size and hash

// Takes the snapshot of `root`, leaving out the subtrees whose relative paths are in `skipped`.
// Symbolic links are recorded with their targets and not followed.
FolderSnapshot snapshotFolder(const std::string& root, const std::vector<std::string>& skipped);

// The paths that were added, removed or changed between the two snapshots.
std::vector<std::string> changedPaths(const FolderSnapshot& before, const FolderSnapshot& after);

} // namespace lumidex::fuzz
