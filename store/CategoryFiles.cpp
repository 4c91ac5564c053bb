#include "store/CategoryFiles.h"

namespace lumidex {

std::string manifestNameOf(const BackupLocation& location)
{
    return std::string(location.domain) + "-" + std::string(location.relativePath);
}

std::string backupFileNameOf(const BackupLocation& location)
{
    return std::string(location.domain) + "/" + std::string(location.relativePath);
}

const ManifestEntry* findManifestEntry(const std::vector<ManifestEntry>& manifest,
                                       const BackupLocation& location)
{
    const std::string name = manifestNameOf(location);
    for (const ManifestEntry& entry : manifest) {
        if (entry.domainPath == name) {
            return &entry;
        }
    }
    return nullptr;
}

std::vector<ReminderStore> findReminderStores(const std::vector<ManifestEntry>& manifest)
{
    std::vector<ReminderStore> stores;
    for (const ManifestEntry& entry : manifest) {
        for (const BackupLocation& folder : reminderStoreFolders) {
            const std::string_view name = entry.domainPath;
            if (name.size() <= folder.domain.size() + 1 || !name.starts_with(folder.domain) ||
                name[folder.domain.size()] != '-') {
                continue;
            }
            const std::string_view path = name.substr(folder.domain.size() + 1);
            if (path.starts_with(folder.relativePath) && isReminderStorePath(path)) {
                stores.push_back({&entry, {folder.domain, path}});
                break;
            }
        }
    }
    return stores;
}

ManifestFolder::ManifestFolder(const std::vector<ManifestEntry>& manifest, std::string_view domain,
                               std::string_view folder)
{
    const std::string prefix = std::string(domain) + "-" + std::string(folder);
    for (const ManifestEntry& entry : manifest) {
        const std::string_view name = entry.domainPath;
        if (name.size() > prefix.size() && name.starts_with(prefix)) {
            // The first entry of a name counts, as the manifest lists it.
            m_files.try_emplace(name.substr(prefix.size()), &entry);
        }
    }
}

const ManifestEntry* ManifestFolder::find(std::string_view relativePath) const
{
    const auto found = m_files.find(relativePath);
    return found == m_files.end() ? nullptr : found->second;
}

} // namespace lumidex
