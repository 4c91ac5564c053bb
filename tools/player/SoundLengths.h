// The lengths of sound files, for a printed conversation's voice messages: one library handle
// opens each file in turn without playing it, so a file that crashes a decoder takes only this
// process down.
#pragma once

#include <cstdio>

namespace lumidex::player {

// The longest a file may take to open before its length is given up as unknown.
constexpr int lengthDeadlineMs = 5000;

// Reads one path per line from `input` until its end and writes one line per path to `output`:
// the length in seconds ("12.480"), or "-1" when the file cannot be opened, holds no length, or
// is not one of the known containers. Returns 0, or 1 when the library cannot be started (then
// nothing is written).
int printSoundLengths(std::FILE* input, std::FILE* output);

} // namespace lumidex::player
