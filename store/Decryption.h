// Opening an encrypted backup: its files are deciphered into the decryption output folder by
// the decryption program "tool" that ships beside the main program.
//
// The program is run as `tool BACKUP_DIR OUTPUT_DIR`, without a shell; the password goes to its
// standard input as one line, never onto its command line, where every local user could read
// it. It prints "Count: n" lines (n files done), "Wrong password", and "Error: reason" before a
// failure; it writes the stored files flat under their file ids and the decrypted manifest as
// OUTPUT_DIR/Manifest.db, and exits with 0 when done.
#pragma once

#include "records/Progress.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumidex {

class BackupReader;

// The progress of the open step that the decryption reports into.
struct DecryptionProgress
{
    ProgressCallback callback;
    std::int32_t progressDone = 0; // set to 1 at the first "Count:" line
    std::int32_t stepWeight = 0;
    std::size_t fileCount = 0; // the files of the backup folder, which the counts are measured against
};

// Deciphers the backup in `backupFolder` with `password` into the reader's decryption output
// folder (created for the current user alone and emptied first) and sets `outputFolder` to it.
// Runs on the scan's worker until the program ends; a stop asked of the scan, or a report
// answered with non-zero, ends the program at once. Returns 0 when the program finished;
// -110 when it reported a wrong password; the report's answer (2 for a stop); 87 when the
// output folder cannot be made or the program cannot be started; DecryptionFailed when the
// program failed or was killed. `failure` then says why, in words for the user. Our child
// never outlives the call.
std::int32_t decryptBackup(BackupReader& reader, const std::string& password, std::string& outputFolder,
                           const std::string& backupFolder, DecryptionProgress& progress,
                           std::string& failure);

} // namespace lumidex
