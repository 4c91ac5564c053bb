// lumidex-cli scan of a large benchmark backup, printing its table against printing --json: the
// time and peak memory of each run of the program, and the ratios (targets: --json within 1.2
// times the table's CPU time and 1.2 times its peak memory). The output goes to a file, as a
// script would keep it.
//
//   cli_bench BACKUP_FOLDER OUTPUT_FOLDER
#include "bench/BenchSupport.h"
#include "platform/Paths.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace lumidex;
using namespace lumidex::bench;
namespace fs = std::filesystem;

struct ChildFigures
{
    double wallSeconds = -1;
    double cpuSeconds = -1; // user and system
    double peakMiB = -1;
    std::uintmax_t outputBytes = 0;
};

// Runs the program with its standard output into `outputPath` and returns what it took; the
// wall time stays negative when it cannot be started or does not exit with 0.
ChildFigures runChild(std::vector<std::string> arguments, const std::string& outputPath)
{
    ChildFigures figures;
    const double started = wallSeconds();
    rusage usage = {};
    if (!runProgram(std::move(arguments), outputPath, usage)) {
        return figures;
    }
    figures.wallSeconds = wallSeconds() - started;
    figures.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    figures.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB
    std::error_code error;
    figures.outputBytes = fs::file_size(outputPath, error);
    return figures;
}

// The round that used less CPU time; its wall time and peak memory come with it.
ChildFigures better(const ChildFigures& best, const ChildFigures& round)
{
    return best.cpuSeconds < 0 || round.cpuSeconds < best.cpuSeconds ? round : best;
}

void printFigures(const char* name, const ChildFigures& figures)
{
    std::printf("  %-14s wall %6.2f s  cpu %6.2f s  peak %7.1f MiB  output %8.1f MiB\n", name,
                figures.wallSeconds, figures.cpuSeconds, figures.peakMiB,
                static_cast<double>(figures.outputBytes) / (1024.0 * 1024.0));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: cli_bench BACKUP_FOLDER OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const std::string backup = argv[1];
    const std::string output = argv[2];
    fs::create_directories(output);
    const std::string program = platform::programFolder() + "lumidex-cli";

    // Three rounds each, taken in turn so that both meet the same load on a shared machine; the
    // round with the least CPU time counts.
    ChildFigures table;
    ChildFigures json;
    for (int round = 0; round < 3; ++round) {
        const ChildFigures tableRound = runChild({program, "scan", backup}, output + "/scan.txt");
        const ChildFigures jsonRound = runChild({program, "scan", backup, "--json"}, output + "/scan.json");
        if (tableRound.wallSeconds < 0 || jsonRound.wallSeconds < 0) {
            std::fprintf(stderr, "cli_bench: lumidex-cli scan %s failed\n", backup.c_str());
            return 1;
        }
        table = better(table, tableRound);
        json = better(json, jsonRound);
    }
    fs::remove(output + "/scan.txt");
    fs::remove(output + "/scan.json");

    std::printf("lumidex-cli scan, table against --json (best of 3):\n");
    printFigures("scan", table);
    printFigures("scan --json", json);
    std::printf(
        "  --json / table: cpu %.2f (target at most 1.2: %s), wall %.2f, peak memory %.2f (target at most "
        "1.2: %s)\n",
        json.cpuSeconds / table.cpuSeconds, verdict(json.cpuSeconds / table.cpuSeconds <= 1.2),
        json.wallSeconds / table.wallSeconds, json.peakMiB / table.peakMiB,
        verdict(json.peakMiB / table.peakMiB <= 1.2));
    return 0;
}
