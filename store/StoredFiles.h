// Where the stored files of the backup being read lie: its folder and layout, and which of them
// can be reached without leaving the backup.
#pragma once

#include "store/Manifest.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumidex {

struct StoredFiles
{
    std::string folder;          // the backup folder, or the decrypted copy of an encrypted one
    bool encrypted = false;      // read from the decrypted copy, which is flat
    bool databaseLayout = false; // the backup has Manifest.db: two-level layout

    std::string pathOf(std::string_view fileId) const
    {
        return hashedFilePath(folder, fileId, encrypted, databaseLayout);
    }

    // The stored file's path for opening it without following a link in its last component
    // (platform::LinkPolicy::Refuse, SQLite's NOFOLLOW): the id has the form of a file id and its
    // two-level folder (if any) is not a symbolic link. Empty otherwise, so that every open of it
    // fails. A file that is missing keeps its path: the caller reports it as missing.
    std::string reachablePathOf(std::string_view fileId) const;

    // Whether anything is at the stored file's path, a link or a file of the wrong kind included:
    // a file that is there but cannot be read is not one the backup lacks.
    bool holds(std::string_view fileId) const;
};

// StoredFiles::reachablePathOf for the many files of one walk through the manifest: each
// two-digit folder is looked at once, when the first of its files is asked for.
class ReachablePaths
{
public:
    explicit ReachablePaths(const StoredFiles& files)
        : m_files(files)
    { }

    std::string pathOf(std::string_view fileId);

private:
    enum class Folder : std::uint8_t
    {
        Unknown,
        Reachable,
        Link
    };

    const StoredFiles& m_files;
    std::array<Folder, 256> m_folders {}; // by the folder's two hex digits
};

} // namespace lumidex
