// Where the stored files of the backup being read lie: its folder and layout.
#pragma once

#include "store/Manifest.h"

#include <string>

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
};

} // namespace lumidex
