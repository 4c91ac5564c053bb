// The manifest of a backup: which device file each hashed stored file is, in either format
// (the older "Manifest.mbdb" record file or the newer "Manifest.db" database), and where a
// stored file lies in a backup folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex {

struct ManifestEntry
{
    std::string domainPath; // domain + "-" + relative path, or the domain alone
    std::string fileId;     // 40 lowercase hexadecimal digits: SHA-1 of domainPath
};

// SHA-1 of the text's bytes as 40 lowercase hexadecimal digits.
std::string sha1Hex(std::string_view text);

// Whether `text` has the form of every real stored file's name: 40 lowercase hexadecimal
// digits. Anything else ("../x", an absolute path, an empty id) could name a file outside the
// backup and is never used as a path.
bool isFileId(std::string_view text);

// Reads a Manifest.mbdb file and appends one entry per file or link record that has both a
// domain and a path. Returns 0; 87 for an empty path, a file that does not begin with "mbdb"
// or one too large to hold in memory; 6009 when the file cannot be opened.
// A record or string that runs past the end of the file ends the reading: the entries of the
// complete records before it are kept and the result is 0, since the files they name are
// still in the backup; `damaged` (when given) is then set.
std::int32_t readManifestMbdb(const std::string& path, std::vector<ManifestEntry>& entries,
                              bool* damaged = nullptr);

// Reads the Files table of a Manifest.db (read-only, immutable) into `entries`, replacing its
// contents, one entry per row in row order. Rows whose fileID is not a file id (isFileId) are
// skipped. Returns 0; SQLite's code when the open fails; 1006 when the query fails (a file that
// is not a database, no Files table, a damaged page). After a failure the table is read again
// in rowid order around the pages that cannot be read, so every row that can still be read is
// kept (in rowid order then) and the result stays 1006.
std::int32_t readManifestDatabase(const std::string& path, std::vector<ManifestEntry>& entries);

// Where a stored file lies: flat (folder/fileId) for encrypted backups (read from their
// decrypted copy) and for mbdb backups; two-level (folder/first two digits/fileId) for
// Manifest.db backups.
std::string hashedFilePath(std::string_view folder, std::string_view fileId, bool encrypted,
                           bool manifestDatabaseLayout);

// Result of choosing and reading the manifest of a backup folder.
struct LoadedManifest
{
    bool databaseLayout = false; // the folder holds "Manifest.db"
    // Part of the manifest could not be read: the entries are those that could.
    bool damaged = false;
    std::vector<ManifestEntry> entries;
};

// Reads the manifest of a backup folder. When the folder holds "Manifest.db": the decrypted
// manifest "Manifest.db" of `decryptedCopy` (the decryption output folder of an encrypted backup,
// when given and it is there), else "Manifest.db-decypted" (a decrypted manifest that an earlier
// program left in the backup folder), else "Manifest.db" itself. Otherwise "Manifest.mbdb",
// which no backup enciphers. Returns the reader's result, or 87 when Manifest.mbdb is missing. A
// manifest that gave entries but could not be read whole is marked `damaged`.
std::int32_t loadManifestFromFolder(const std::string& folder, LoadedManifest& manifest,
                                    const std::string& decryptedCopy = {});

} // namespace lumidex
