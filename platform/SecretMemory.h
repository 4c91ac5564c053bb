// Keeping a backup password out of places other people can read: a core file written when the
// program crashes, and memory that is freed and handed out again.
#pragma once

#include <string>

namespace lumidex::platform {

// Stops this process from writing a core file (core size limit 0) and from being dumped or
// traced by other processes of the same user (not dumpable). Returns whether both took effect.
bool disableCoreDumps();

// Overwrites every byte the string holds, its spare capacity included, with zeros in a way the
// compiler cannot leave out, and empties it.
void eraseSecret(std::string& secret);

} // namespace lumidex::platform
