// What the device-link file operations share: bounds on what a request may ask for, the
// status reply of a failed operation, and removal of a folder tree that never follows a link.
#pragma once

#include "device/DeviceLinkFiles.h"

#include <cerrno>
#include <cstdint>
#include <string>

namespace lumidex::devicelink {

// Most paths one request may name; a request beyond it is refused whole before any work.
constexpr std::uint32_t maxRequestEntries = 1'000'000;
// Most entries one listing reports; a folder holding more is listed this far.
constexpr std::uint32_t maxListingEntries = 1'000'000;
// Size of the pieces in which file data moves in both directions.
constexpr std::uint32_t chunkSize = 32768;

// A path the device may not reach is answered as the system answers a forbidden operation.
constexpr int refusedPathErrno = EPERM;

// The string of a plist string node; nothing for any other node.
const char* stringValue(plist_t node);

// The status reply of a failure: the device code of `errnoValue`, its error text, and `value`
// (taken over; may be null).
void sendErrorStatus(DeviceLinkChannel& channel, int errnoValue, plist_t value);

// Removes a folder with everything in it, depth first; symbolic links inside are removed as
// links. Returns 0 or the errno of the first failure, which stops the removal.
int removeFolderTree(const std::string& folder);

} // namespace lumidex::devicelink
