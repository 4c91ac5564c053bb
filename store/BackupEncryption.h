// Whether a backup on disk is encrypted.
#pragma once

#include <string>

namespace lumidex {

// The backup's Manifest.plist decides when it says: its IsEncrypted, a boolean (XML or binary
// list; the file is not followed through a link). Without that file, or when it cannot be read
// or holds no boolean IsEncrypted, the contacts database is probed: a backup is encrypted when
// its stored contacts database (flat or two-level, with or without the ".mddata" suffix of old
// backups) does not begin with "SQLite" (any letter case). A backup without that file counts as
// not encrypted; a file shorter than six bytes counts as encrypted.
bool isBackupEncrypted(const std::string& folder);

} // namespace lumidex
