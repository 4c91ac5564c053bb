// Finding the databases and recordings of the categories that sit at fixed places
// (records/CategoryLocations.h) through the manifest: a file counts only where the manifest names
// it, and a recording's stored file is the one the manifest names for its folder and name, never
// a path made of database text.
#pragma once

#include "records/CategoryLocations.h"
#include "store/Manifest.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumidex {

// domain + "-" + path, as the manifest names a file.
std::string manifestNameOf(const BackupLocation& location);
// domain + "/" + path, as the unread-database report names a file.
std::string backupFileNameOf(const BackupLocation& location);

// The entry the manifest holds for the location; null when it holds none.
const ManifestEntry* findManifestEntry(const std::vector<ManifestEntry>& manifest,
                                       const BackupLocation& location);

// A reminder store the manifest names, with where it lies.
struct ReminderStore
{
    const ManifestEntry* entry = nullptr;
    BackupLocation location; // views into the entry's text and reminderStoreFolders
};

// The reminder stores (isReminderStorePath) of both reminderStoreFolders, in manifest order.
std::vector<ReminderStore> findReminderStores(const std::vector<ManifestEntry>& manifest);

// The manifest's files below one folder of a domain, by their path relative to it. Views into
// the manifest, which must outlive it unchanged.
class ManifestFolder
{
public:
    // `folder` ends with "/" ("Library/Voicemail/"), or is empty for the domain's top.
    ManifestFolder(const std::vector<ManifestEntry>& manifest, std::string_view domain,
                   std::string_view folder);

    // The entry of the file `relativePath` below the folder; null when the manifest names none.
    const ManifestEntry* find(std::string_view relativePath) const;

private:
    std::unordered_map<std::string_view, const ManifestEntry*> m_files;
};

} // namespace lumidex
