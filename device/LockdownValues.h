// Reading values of the device's lockdown service with bounds: the device decides their sizes.
#pragma once

#include <libimobiledevice/lockdown.h>
#include <plist/plist.h>

#include <cstddef>
#include <optional>
#include <string>

namespace lumidex {

// Longest text value taken from the device (names, versions, identifiers).
constexpr std::size_t longestDeviceText = 4096;

// The text of a string node when it is at most `limit` bytes; nothing for another type.
std::optional<std::string> boundedText(plist_t node, std::size_t limit = longestDeviceText);

// The whole value dictionary of a domain (null: the root domain); null when it cannot be read
// or is no dictionary. The caller frees it.
plist_t lockdownDictionary(lockdownd_client_t lockdown, const char* domain);

// The device's "WillEncrypt" of domain "com.apple.mobile.backup": whether its backups are
// encrypted; nothing when it is not a boolean or cannot be read.
std::optional<bool> willEncryptValue(lockdownd_client_t lockdown);

} // namespace lumidex
