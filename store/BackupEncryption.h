// Whether a backup on disk is encrypted.
#pragma once

#include <string>

namespace lumidex {

// A backup is encrypted when its stored contacts database (flat or two-level, with or without
// the ".mddata" suffix of old backups) does not begin with "SQLite" (any letter case). A backup
// without that file counts as not encrypted; a file shorter than six bytes counts as encrypted.
bool isBackupEncrypted(const std::string& folder);

} // namespace lumidex
