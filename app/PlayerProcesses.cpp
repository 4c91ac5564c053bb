// Ending the preview players by their program file.
#include "app/PlayerProcesses.h"

#include "platform/Paths.h"
#include "platform/Processes.h"

namespace lumidex::app {

void endPlayerProcesses(const std::string& programFolder)
{
    if (programFolder.empty()) {
        return;
    }
    for (const char* player : {"Player", "Player1"}) {
        for (const int process : platform::processesRunning(platform::joinPath(programFolder, player))) {
            platform::terminateProcess(process);
        }
    }
}

} // namespace lumidex::app
