/*
 * Wraps POSIX process spawning, resource usage, glibc's heap figures and the monotonic and process
 * CPU clocks into the measurements the benchmarks print. Outside programs go through startProgram,
 * then runProgram waits and collects their rusage, and runQuietly discards their output. The shell
 * and cp timings build on runQuietly: a failed run gives a negative figure instead of a time.
 */
#include "bench/BenchSupport.h"

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp, so each child gets this process's own environment.
extern char** environ;

namespace lumidex::bench {

namespace {

double cpuSeconds(const rusage& usage)
{
    // Seconds and microseconds are summed apart: 1 s 600000 µs user plus 0 s 500000 µs system
    // gives 1 + 1.1 = 2.1 s.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double seconds(clockid_t clock)
{
    timespec now = {};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

pid_t startProgram(std::vector<std::string> arguments, const std::string& outputPath)
{
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        // The pointers reach into the by-value `arguments`, which stays alive until posix_spawnp
        // has copied them.
        pointers.push_back(argument.data());
    }
    // The argument vector for spawning has to end with a null pointer.
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output is opened on `outputPath`, truncated or created, before it runs.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A process id of 0 never names a child, so it serves as the failure value.
    return spawned == 0 ? child : 0;
}

bool runProgram(std::vector<std::string> arguments, const std::string& outputPath, rusage& usage)
{
    const pid_t child = startProgram(std::move(arguments), outputPath);
    if (child == 0) {
        return false;
    }
    int status = 0;
    ::wait4(child, &status, 0, &usage);
    // A child killed by a signal counts as a failure, just like a nonzero exit.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool runQuietly(std::vector<std::string> arguments, rusage& usage)
{
    return runProgram(std::move(arguments), "/dev/null", usage);
}

double peakResidentMiB()
{
    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB
}

double heapInUseMiB()
{
    const struct mallinfo2 info = ::mallinfo2();
    // uordblks counts the bytes allocated from the arenas and hblkhd the bytes in blocks mapped on
    // their own, so both together cover the live allocations.
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

double processCpuSeconds()
{
    return seconds(CLOCK_PROCESS_CPUTIME_ID);
}

std::string makeWorkFolder(const std::string& name)
{
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) {
        return {};
    }
    std::string pattern = (temporary / ("lumidex-" + name + "-XXXXXX")).string();
    // mkdtemp replaces the XXXXXX in the buffer itself, so `pattern` then holds the folder's real
    // name.
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

double wallSeconds()
{
    return seconds(CLOCK_MONOTONIC);
}

double shellSeconds(const std::string& path, const char* statement)
{
    rusage usage = {};
    // With immutable=1, SQLite takes no locks and assumes that the file does not change while it
    // is read.
    if (!runQuietly({"sqlite3", "-readonly", "file:" + path + "?immutable=1", statement}, usage)) {
        return -1;
    }
    return cpuSeconds(usage);
}

double shellSecondsFor(const std::vector<std::pair<std::string, const char*>>& statements)
{
    // -1 means that no round has finished yet, and any failing statement aborts the whole
    // measurement with -1.
    double best = -1;
    for (int round = 0; round < 3; ++round) {
        double total = 0;
        for (const auto& [path, statement] : statements) {
            const double taken = shellSeconds(path, statement);
            if (taken < 0) {
                return -1;
            }
            total += taken;
        }
        best = best < 0 ? total : std::min(best, total);
    }
    return best;
}

double copyProgramSeconds(const std::vector<std::string>& files, const std::string& folder)
{
    // In batches, so that no command line grows past the system's limit.
    constexpr std::size_t batch = 2000;
    const double started = wallSeconds();
    // 4500 files, for example, take three cp runs, of 2000, 2000 and 500 files.
    for (std::size_t first = 0; first < files.size(); first += batch) {
        // With -t the target folder comes first, so the batch of files can follow it.
        std::vector<std::string> arguments = {"cp", "-t", folder};
        const std::size_t last = std::min(files.size(), first + batch);
        arguments.insert(arguments.end(), files.begin() + static_cast<std::ptrdiff_t>(first),
                         files.begin() + static_cast<std::ptrdiff_t>(last));
        rusage usage = {};
        if (!runQuietly(std::move(arguments), usage)) {
            return -1;
        }
    }
    // The wall time covers every batch, including the cost of starting each cp.
    return wallSeconds() - started;
}

double copyTreeSeconds(const std::string& from, const std::string& to)
{
    const double started = wallSeconds();
    rusage usage = {};
    if (!runQuietly({"cp", "-r", from, to}, usage)) {
        return -1;
    }
    return wallSeconds() - started;
}

} // namespace lumidex::bench
