// One backup as its Info.plist describes it.
#pragma once

#include <string>

namespace lumidex {

struct BackupSummary
{
    bool encrypted = false;
    std::string lastBackupDate; // local time, "YYYY-MM-DD HH:MM:SS", or the file's text when it did not parse
    std::string phoneNumber;
    std::string serialNumber;
    std::string folderPath; // the backup folder, without a trailing separator
    std::string displayName;
};

} // namespace lumidex
