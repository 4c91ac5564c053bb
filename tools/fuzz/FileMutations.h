// Mutations of the files of a backup that are not databases, for the whole-backup driver:
// Manifest.mbdb (with its record layout: string lengths, modes, property counts), Info.plist
// (with its key-line/value-line layout) and the stored media files (their type headers).
#pragma once

#include "tools/fuzz/DatabaseMutator.h"

#include <string>

namespace lumidex::fuzz {

// Each applies one randomly chosen change to `bytes` and returns its name; nullptr when none
// could be applied (the bytes are then unchanged).
const char* mutateMbdb(std::string& bytes, Random& random);
const char* mutateInfoPlist(std::string& text, Random& random);
const char* mutateMediaFile(std::string& bytes, Random& random);

// Byte-level changes that fit any file: flipped and overwritten bytes, inserted and removed
// runs, the file cut short.
const char* mutateBytes(std::string& bytes, Random& random);

} // namespace lumidex::fuzz
