// What a scan or recover command reads: a backup folder named first, or with --device the
// connected device, optionally named by its UDID in the folder's place.
#pragma once

#include "cli/CommandLine.h"

#include <optional>
#include <string>
#include <vector>

namespace lumidex::cli {

struct BackupChoice
{
    ParsedArguments parsed;
    bool device = false;
    std::string folderOrUdid;      // the backup folder; with --device the UDID, or empty for the first device
    std::vector<std::string> rest; // the positionals after it
};

// Parses as parseArguments does, with BACKUP_DIR (or, after --device, an optional UDID) before
// `restNames`.
std::optional<BackupChoice> parseBackupChoice(const std::vector<std::string>& arguments,
                                              std::vector<OptionSpec> options,
                                              const std::vector<std::string>& restNames, std::string& error);

} // namespace lumidex::cli
