// The cost of the current media rules (HEIC and the newer types, WhatsApp's group container,
// Live Photos, the Photos library) on a full scan: lumidex-cli scan of the benchmark backup with
// those rules and with the classic rules alone (LUMIDEX_MEDIA_RULES=classic), whole processes
// alternated A B A B so that both see the same machine. Prints each side's CPU time (minimum,
// median, maximum), the ratio of the medians and of the minimums (the least disturbed runs of a
// shared machine) and the spread of the pairs' ratios; the target is at most 1.05.
//
//   media_rules_bench BACKUP_FOLDER OUTPUT_FOLDER [ROUNDS]
#include "bench/BenchSupport.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace lumidex;
using namespace lumidex::bench;

double cpuSecondsOf(const rusage& usage)
{
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of one lumidex-cli scan with the rules chosen; negative when it failed.
double scanCpuSeconds(const std::string& backup, const std::string& output, bool classic)
{
    if (classic) {
        ::setenv("LUMIDEX_MEDIA_RULES", "classic", 1);
    } else {
        ::unsetenv("LUMIDEX_MEDIA_RULES");
    }
    rusage usage = {};
    const bool ran = runProgram({platform::programFolder() + "lumidex-cli", "scan", backup}, output, usage);
    ::unsetenv("LUMIDEX_MEDIA_RULES");
    return ran ? cpuSecondsOf(usage) : -1;
}

struct Spread
{
    double minimum = 0;
    double median = 0;
    double maximum = 0;
};

Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fputs("usage: media_rules_bench BACKUP_FOLDER OUTPUT_FOLDER [ROUNDS]\n", stderr);
        return 2;
    }
    const std::string backup = argv[1];
    std::filesystem::create_directories(argv[2]);
    const std::string output = std::string(argv[2]) + "/media-rules-scan.txt";
    const int rounds = argc == 4 ? std::max(1, std::atoi(argv[3])) : 9;
    std::vector<double> current;
    std::vector<double> classic;
    // One scan first, so that both sides read from a warm page cache.
    if (scanCpuSeconds(backup, output, false) < 0) {
        std::fputs("media_rules_bench: lumidex-cli scan failed\n", stderr);
        return 1;
    }
    for (int round = 0; round < rounds; ++round) {
        const double withCurrent = scanCpuSeconds(backup, output, false);
        const double withClassic = scanCpuSeconds(backup, output, true);
        if (withCurrent < 0 || withClassic < 0) {
            std::fputs("media_rules_bench: lumidex-cli scan failed\n", stderr);
            return 1;
        }
        current.push_back(withCurrent);
        classic.push_back(withClassic);
    }
    const Spread a = spreadOf(current);
    const Spread b = spreadOf(classic);
    std::printf("  current rules   cpu %.2f / %.2f / %.2f s (min / median / max of %d)\n", a.minimum,
                a.median, a.maximum, rounds);
    std::printf("  classic rules   cpu %.2f / %.2f / %.2f s\n", b.minimum, b.median, b.maximum);
    std::vector<double> ratios;
    for (std::size_t index = 0; index < current.size(); ++index) {
        ratios.push_back(current[index] / classic[index]);
    }
    const Spread ratio = spreadOf(ratios);
    std::printf("  current / classic: medians %.3f, minimums %.3f (pairs %.3f to %.3f, median pair %.3f; "
                "target at most 1.05 for the median pair: %s)\n",
                a.median / b.median, a.minimum / b.minimum, ratio.minimum, ratio.maximum, ratio.median,
                verdict(ratio.median <= 1.05));
    return 0;
}
