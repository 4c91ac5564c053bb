// Running processes of the current user, found by the program file they run, and ending
// them: the program ends its external preview players this way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumidex::platform {

// The ids of the processes this user may see whose executable is exactly the file at
// `executablePath` (also when that file has been replaced or deleted since they started).
// Processes of other users are never listed.
std::vector<int> processesRunning(const std::string& executablePath);

// Whether a process with this id exists (of any user).
bool processExists(int processId);

// Ends the process at once; it cannot refuse or block this. Returns 0 or the system's error
// code.
std::int32_t terminateProcess(int processId);

} // namespace lumidex::platform
