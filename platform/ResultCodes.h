// The 32-bit result codes that travel between every module of Lumidex. Failures are reported
// as these values, never as exceptions across module boundaries; codes not listed here are
// passed through unchanged from SQLite, the device library or the operating system.
#pragma once

#include <cstdint>

namespace lumidex::result {

constexpr std::int32_t Success = 0;
constexpr std::int32_t Stopped = 2;          // a progress callback asked to stop
constexpr std::int32_t WrongPassword = -110; // the backup password did not open the backup
constexpr std::int32_t Missing = 87;     // missing argument, file or folder, or a program that cannot start
constexpr std::int32_t SqlFailed = 1006; // an SQL statement failed
constexpr std::int32_t ReadLimitReached = 1007; // a database passed a read limit; what came before is kept
constexpr std::int32_t MbdbOpenFailed = 6009;   // Manifest.mbdb cannot be opened
constexpr std::int32_t DecryptionFailed = 1008; // the decryption program failed or was killed
constexpr std::int32_t DeviceBackupStopped = -1;
// The device backup ended without a stop from the user: the device went away, cancelled the
// backup on its screen, or sent something that could not be read.
constexpr std::int32_t DeviceBackupFailed = 1009;
// A picture file that is damaged or of a form the decoder does not read.
constexpr std::int32_t PictureUnreadable = 1010;
// A picture that declares more pixels than the program decodes (largestPicturePixels).
constexpr std::int32_t PictureTooLarge = 1011;
// A file that the backup's records name but that the backup does not hold.
constexpr std::int32_t NotInBackup = 1012;

} // namespace lumidex::result
