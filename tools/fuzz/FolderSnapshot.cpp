#include "tools/fuzz/FolderSnapshot.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace lumidex::fuzz {

namespace fs = std::filesystem;

namespace {

std::string fileDigest(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    return std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string> {}(bytes));
}

} // namespace

FolderSnapshot snapshotFolder(const std::string& root, const std::vector<std::string>& skipped)
{
    FolderSnapshot snapshot;
    std::error_code error;
    for (auto it =
             fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string relative = it->path().lexically_relative(root).string();
        if (std::find(skipped.begin(), skipped.end(), relative) != skipped.end()) {
            it.disable_recursion_pending();
            continue;
        }
        const fs::file_status status = it->symlink_status(error);
        if (fs::is_symlink(status)) {
            snapshot[relative] = "link:" + fs::read_symlink(it->path(), error).string();
        } else if (fs::is_directory(status)) {
            snapshot[relative] = "folder";
        } else if (fs::is_regular_file(status)) {
            snapshot[relative] = "file:" + fileDigest(it->path());
        } else {
            snapshot[relative] = "other";
        }
    }
    return snapshot;
}

std::vector<std::string> changedPaths(const FolderSnapshot& before, const FolderSnapshot& after)
{
    std::vector<std::string> changed;
    for (const auto& [path, state] : before) {
        const auto found = after.find(path);
        if (found == after.end() || found->second != state) {
            changed.push_back(path);
        }
    }
    for (const auto& [path, state] : after) {
        if (!before.contains(path)) {
            changed.push_back(path);
        }
    }
    return changed;
}

} // namespace lumidex::fuzz
