// Mutation of a whole backup folder for the driver: a few of its files changed, each by the
// mutation that fits it (databases structure-aware, Manifest.mbdb by its records, Info.plist by
// its lines, media files by their headers), or a stored file deleted, emptied, or replaced by a
// folder or a FIFO.
#pragma once

#include "tools/fuzz/DatabaseMutator.h"

#include <string>
#include <vector>

namespace lumidex::fuzz {

// Mutates the backup in `folder` in place and returns one line per change ("path: mutation").
// `knownFaults` adds the database mutations of known faults (see mutateDatabase) and stored
// files replaced by symbolic links (to a file outside the backup, to a device, to themselves).
std::vector<std::string> mutateBackupFolder(const std::string& folder, Random& random, bool knownFaults);

// Copies a folder tree, FIFOs and symbolic links as they are (not what they point to). Throws
// when something cannot be copied.
void copyTree(const std::string& from, const std::string& to);

} // namespace lumidex::fuzz
