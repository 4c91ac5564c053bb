// The external preview players "Player" and "Player1" beside the program live on after a
// preview; the program ends them before the next preview and when it ends.
#pragma once

#include <string>

namespace lumidex::app {

// Ends every running "Player", then every running "Player1", whose program file is the one in
// `programFolder` (a folder ending in the separator). Players of other programs and of other
// users are left alone.
void endPlayerProcesses(const std::string& programFolder);

} // namespace lumidex::app
