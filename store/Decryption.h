// Opening an encrypted backup: its files are deciphered into the decryption output folder by
// the decryption program that ships beside the main program.
#pragma once

#include <cstdint>
#include <string>

namespace lumidex {

class BackupReader;

// Deciphers the backup in `backupFolder` with `password` into the reader's decryption output
// folder and sets `outputFolder` to it. Returns 0, -110 for a wrong password, 2 when stopped,
// or 87 when the decryption program cannot be started: this build does not ship one yet, so
// every encrypted backup ends here with 87.
std::int32_t decryptBackup(BackupReader& reader, const std::string& password, std::string& outputFolder,
                           const std::string& backupFolder);

} // namespace lumidex
