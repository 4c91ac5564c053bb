// Runs a program of the build for the whole-backup driver: with extra environment variables,
// its output in files, and a time limit after which it and its children are killed.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace lumidex::fuzz {

struct ChildOutcome
{
    bool timedOut = false;
    int exitStatus = -1; // the exit code when it exited
    int signal = 0;      // the signal that ended it, else 0
    double seconds = 0;
};

// Runs `program` with `arguments` in a process group of its own, standard output into
// `outputPath` and standard error into `errorPath`, `environment` set on top of the driver's.
// Kills the group after `timeoutSeconds`. Throws when the program cannot be started.
ChildOutcome runChild(const std::string& program, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment, const std::string& outputPath,
                      const std::string& errorPath, double timeoutSeconds);

} // namespace lumidex::fuzz
