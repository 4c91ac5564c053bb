// The backups that the seed corpora and the whole-backup driver start from: the demo content of
// the fixtures (media of every walk, every well-known database with real iOS schemas) in a
// current backup with Manifest.db and an older one with Manifest.mbdb. Synthetic people only.
#pragma once

#include <string>
#include <vector>

namespace lumidex::fuzz {

struct SampleBackup
{
    std::string folder;
    bool manifestDatabase = false; // Manifest.db and the two-level layout, else Manifest.mbdb
};

// Writes the two backups into `root` ("current" and "older") and returns them. Throws when a
// file cannot be written.
std::vector<SampleBackup> writeSampleBackups(const std::string& root);

} // namespace lumidex::fuzz
