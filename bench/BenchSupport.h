// Measuring helpers shared by the benchmarks: peak memory, CPU and wall clocks, and the time
// that outside programs (the sqlite3 shell, cp) take for the same work.
#pragma once

#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace lumidex::bench {

// "met" or "MISSED", written after a figure's target so that the summary of a run counts it.
inline const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// Starts a program (looked up in PATH) with its standard output into `outputPath`; its process
// id, or 0 when it could not start. The caller reaps it.
pid_t startProgram(std::vector<std::string> arguments, const std::string& outputPath);

// Runs a program as startProgram does and waits for it; `usage` receives what it used. True when
// it ran and exited with 0.
bool runProgram(std::vector<std::string> arguments, const std::string& outputPath, rusage& usage);

// The same with the output thrown away.
bool runQuietly(std::vector<std::string> arguments, rusage& usage);

// Peak resident memory of this process so far, in MiB.
double peakResidentMiB();

// Bytes of the C heap in use right now, in MiB: what the structures built so far hold.
double heapInUseMiB();

// CPU seconds (user and system) that this process has used so far.
double processCpuSeconds();

// A fresh folder "lumidex-<name>-XXXXXX" in the system's temporary folder; empty when it cannot
// be made.
std::string makeWorkFolder(const std::string& name);

// Seconds on a monotonic clock.
double wallSeconds();

// CPU seconds the sqlite3 shell takes to run `statement` on `path` (read-only, immutable),
// output to /dev/null; negative when the shell cannot run. CPU time, so that other work on a
// shared machine does not blur the comparison.
double shellSeconds(const std::string& path, const char* statement);

// The best of three shell runs over all the statements.
double shellSecondsFor(const std::vector<std::pair<std::string, const char*>>& statements);

// Wall seconds that `cp` takes to copy the files into `folder`; negative when it fails.
double copyProgramSeconds(const std::vector<std::string>& files, const std::string& folder);

// Wall seconds that `cp -r FROM TO` takes; negative when it fails.
double copyTreeSeconds(const std::string& from, const std::string& to);

} // namespace lumidex::bench
