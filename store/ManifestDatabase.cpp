// Reader of Manifest.db, the SQLite manifest of newer backups, and the choice between the two
// manifest formats of a backup folder.
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/ResultCodes.h"
#include "records/BackupDatabase.h"
#include "store/Manifest.h"

namespace lumidex {

std::int32_t readManifestDatabase(const std::string& path, std::vector<ManifestEntry>& entries)
{
    entries.clear();
    BackupDatabase database;
    if (const std::int32_t opened = database.open(path); opened != 0) {
        return opened;
    }
    const std::int32_t queried = database.exec("select fileID,domain, relativePath from Files;",
                                               [&entries](int columnCount, char** values, char**) {
                                                   if (columnCount < 3) {
                                                       return 0;
                                                   }
                                                   ManifestEntry entry;
                                                   entry.fileId = values[0] ? values[0] : "";
                                                   entry.domainPath = values[1] ? values[1] : "";
                                                   if (values[2]) {
                                                       entry.domainPath.append(1, '-').append(values[2]);
                                                   }
                                                   entries.push_back(std::move(entry));
                                                   return 0;
                                               });
    return statementResult(queried);
}

std::string hashedFilePath(std::string_view folder, std::string_view fileId, bool encrypted,
                           bool manifestDatabaseLayout)
{
    if (!encrypted && manifestDatabaseLayout) {
        return platform::joinPath(platform::joinPath(folder, fileId.substr(0, 2)), fileId);
    }
    return platform::joinPath(folder, fileId);
}

std::int32_t loadManifestFromFolder(const std::string& folder, LoadedManifest& manifest)
{
    manifest.entries.clear();
    manifest.databaseLayout = platform::pathExists(platform::joinPath(folder, "Manifest.db"));
    if (manifest.databaseLayout) {
        const std::string decrypted = platform::joinPath(folder, "Manifest.db-decypted");
        const std::string database =
            platform::pathExists(decrypted) ? decrypted : platform::joinPath(folder, "Manifest.db");
        return readManifestDatabase(database, manifest.entries);
    }
    const std::string mbdb = platform::joinPath(folder, "Manifest.mbdb");
    if (!platform::pathExists(mbdb)) {
        return result::Missing;
    }
    return readManifestMbdb(mbdb, manifest.entries);
}

} // namespace lumidex
