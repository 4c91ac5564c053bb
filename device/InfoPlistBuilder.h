// The backup summary (Info.plist) that the computer writes into a device backup before asking
// the device for it: the device's identity from lockdown and a few files of its media folders.
#pragma once

#include <libimobiledevice/afc.h>
#include <libimobiledevice/lockdown.h>
#include <plist/plist.h>

#include <cstddef>
#include <string>

namespace lumidex {

// Largest device file read into the summary; a bigger one is left out.
constexpr std::size_t largestSummaryFile = 16 * 1024 * 1024;

// The summary dictionary; null when the device's values cannot be read. The caller frees it.
// `fileService` may be null (no files then).
plist_t buildInfoPlist(const std::string& udid, lockdownd_client_t lockdown, afc_client_t fileService);

// A whole device file read through the file service: only a complete read of a file of 1 byte
// to largestSummaryFile counts; otherwise false.
bool readDeviceFile(afc_client_t fileService, const std::string& path, std::string& contents);

} // namespace lumidex
