// Reading a backup's Info.plist into a BackupSummary.
#pragma once

#include "store/BackupSummary.h"

#include <cstdint>
#include <string>

namespace lumidex {

// Reads "Info.plist" of `folder` the way the sync software writes it: line by line (each line
// at most 2048 bytes, longer lines read in pieces), a key on one line and its value on the
// next. Fills display name, last backup date (converted to local time), phone number, serial
// number and the encryption flag; stops at the serial number. A key without its line, a value
// line without the expected tag, or binary content leave fields empty. A binary property list
// ("bplist00") is parsed instead and gives the same keys: strings up to a NUL byte, the date as
// a date value; a list that does not parse (or is larger than a property list may be) leaves
// every field empty.
// Returns 0 with `summary` replaced (folderPath = folder), or 87 when the file cannot be opened,
// leaving `summary` untouched.
std::int32_t readInfoPlist(const std::string& folder, BackupSummary& summary);

} // namespace lumidex
