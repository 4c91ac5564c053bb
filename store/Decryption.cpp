#include "store/Decryption.h"

#include "platform/ResultCodes.h"

namespace lumidex {

std::int32_t decryptBackup(BackupReader& /*reader*/, const std::string& /*password*/,
                           std::string& outputFolder, const std::string& /*backupFolder*/)
{
    outputFolder.clear();
    return result::Missing;
}

} // namespace lumidex
