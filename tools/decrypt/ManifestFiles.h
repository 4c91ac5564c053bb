// The two manifest files of an encrypted backup: Manifest.plist with the keybag and, from iOS 10.2
// on, the ManifestKey; and Manifest.db, which is made readable as Manifest.db in the output folder
// (decrypted with the ManifestKey, or copied when it is plain as in iOS 10.0 and 10.1).
#pragma once

#include "tools/decrypt/ClassKeys.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumidex::decrypt {

struct ManifestPlist
{
    std::string keybag;
    std::optional<std::string> manifestKey;
    std::string error; // set when the file cannot be used
};

// Reads Manifest.plist (XML or binary, at most 64 MiB) of the backup folder.
ManifestPlist readManifestPlist(const std::string& backupFolder);
// The keybag and ManifestKey of Manifest.plist's bytes; a list whose shape no backup writes is
// refused before it is parsed.
ManifestPlist parseManifestPlist(std::string_view bytes);

// Whether the file starts with the SQLite header.
bool startsAsDatabase(const std::string& path);

// Writes outputFolder/Manifest.db from backupFolder/Manifest.db: a plain one is copied, an
// encrypted one is decrypted with the ManifestKey and must then start as a database. Returns an
// error text, empty on success; on failure nothing is left under the name.
std::string prepareManifestDatabase(const std::string& backupFolder, const std::string& outputFolder,
                                    const std::optional<std::string>& manifestKey,
                                    const ClassKeys& classKeys);

} // namespace lumidex::decrypt
