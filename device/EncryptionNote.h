// A note per device, in the program's work folder, that this program turned the device's backup
// encryption off and has not yet turned it on again. It holds only the device identifier and
// the time, never the password, and is readable by the current user only.
#pragma once

#include <string>

namespace lumidex {

// Writes (or renews) the note of `udid`; false when the work folder is empty or unwritable,
// or the identifier is not a plain name.
bool writeEncryptionNote(const std::string& workFolder, const std::string& udid);
void removeEncryptionNote(const std::string& workFolder, const std::string& udid);
// Whether a note of `udid` is there: the window then asks to turn encryption on again.
bool hasEncryptionNote(const std::string& workFolder, const std::string& udid);

// Whether a device identifier is a plain name (letters, digits and '-', 1 to 64 characters),
// so that it can be part of a path.
bool isPlainDeviceIdentifier(const std::string& udid);

} // namespace lumidex
