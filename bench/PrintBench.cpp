// The print page of 50,000 calls next to the recover run writing the call-history page of the
// same calls (target: at most 1.5 times the recover run's time). Both read their template, build
// the page and write it; the best of five runs of each is shown.
//
//   print_bench OUTPUT_FOLDER
#include "bench/BenchSupport.h"
#include "export/PrintPage.h"
#include "export/RecoverRun.h"
#include "platform/Paths.h"
#include "store/LocalBackupRecovery.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace lumidex;
using namespace lumidex::bench;
namespace fs = std::filesystem;

constexpr int callCount = 50000;
constexpr int rounds = 5;

// Calls as a large call history holds them: most named, some deleted, all lengths and kinds.
ScanResults callResults(CStatisticsObj& statistics)
{
    ScanResults results;
    std::vector<ItemSpec> specs;
    // Each call's fields come from its index. For example, index 17 is deleted (17 % 17 == 0),
    // answered (17 % 3 == 2), lasts 629 seconds (17 * 37), is dated 2023-12-17, is named "Contact
    // 17" and has direction 2.
    for (int index = 0; index < callCount; ++index) {
        CallRecord call;
        call.isDeleted = index % 17 == 0 ? 1 : 0;
        call.answered = index % 3 == 0 ? 0 : 1;
        call.duration = (index * 37) % 4000;
        call.dateText =
            "2023-" + std::to_string(10 + index % 3) + "-1" + std::to_string(index % 10) + " 12:34:56";
        call.address = "+4477" + std::to_string(10000000 + index);
        call.contactName = index % 4 == 0 ? std::string() : "Contact " + std::to_string(index % 2000);
        call.direction = static_cast<CallDirection>(index % 3);
        results.calls.push_back(call);
        // One spec per call carries the same deleted flag, so the statistics count exactly the
        // calls in the results.
        specs.push_back({200, call.isDeleted, {}});
    }
    // Both runs take their choice of calls from this CallHistory category, so they work on the
    // same 50,000 calls.
    statistics.addCategory(ItemKind::CallHistory, specs);
    return results;
}

double recoverSeconds(const CStatisticsObj& statistics, const ScanResults& results, const std::string& root)
{
    CLocalBuckupRecovery unusedSource; // a calls page copies nothing from the backup
    RecoverSetup setup;
    setup.recoverRoot = root;
    setup.templateFolder = platform::programFolder() + "template";
    // The timer starts before the run is built and its templates are loaded, matching
    // printSeconds, which also times its template load.
    const double started = wallSeconds();
    RecoverRun run(statistics, results, unusedSource, setup, RecoverEvents {});
    if (run.loadTemplates() != 0) {
        return -1;
    }
    run.start();
    run.waitUntilFinished();
    const double seconds = wallSeconds() - started;
    // The written pages are removed after the timer stops, so each round starts from an empty root
    // and the removal is not counted.
    fs::remove_all(root);
    return seconds;
}

double printSeconds(const CStatisticsObj& statistics, const ScanResults& results, const std::string& path,
                    std::size_t& pageBytes)
{
    // The flag is never set, so build goes through every call.
    const std::atomic<bool> cancel {false};
    const double started = wallSeconds();
    PrintPage page;
    page.loadTemplate(platform::programFolder() + "template/Print.html");
    // A nonzero result from build or write gives -1, which main reports as an unreadable template
    // or an unwritable page.
    if (page.build(printChoiceOf(statistics, ItemKind::CallHistory, false), results, cancel) != 0 ||
        page.write(path) != 0) {
        return -1;
    }
    const double seconds = wallSeconds() - started;
    // The size of the built page is kept and printed in MB.
    pageBytes = page.page().size();
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: print_bench OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string output = argv[1];
    fs::create_directories(output);
    CStatisticsObj statistics;
    const ScanResults results = callResults(statistics);

    // Starting at 1e9 lets the first round's times replace these through std::min.
    double recoverBest = 1e9;
    double printBest = 1e9;
    std::size_t pageBytes = 0;
    // Recover and print take turns in each round, so both meet the same machine load, and the best
    // of each counts.
    for (int round = 0; round < rounds; ++round) {
        const double recover = recoverSeconds(statistics, results, output + "/print-bench-recover");
        const double print = printSeconds(statistics, results, output + "/print-bench-page", pageBytes);
        if (recover < 0 || print < 0) {
            std::fprintf(stderr,
                         "print_bench: the templates beside the program cannot be read or the page "
                         "cannot be written\n");
            return 1;
        }
        recoverBest = std::min(recoverBest, recover);
        printBest = std::min(printBest, print);
    }
    fs::remove(output + "/print-bench-page");
    // For example, a 120 ms print page against a 100 ms recover run gives a ratio of 1.20, which
    // is within the 1.5 target.
    std::printf("Print page of %d calls: %.1f ms (%.1f MB), recover run's call-history page: %.1f ms; "
                "ratio %.2f (target: at most 1.50: %s)\n",
                callCount, printBest * 1000, static_cast<double>(pageBytes) / 1e6, recoverBest * 1000,
                printBest / recoverBest, verdict(printBest / recoverBest <= 1.5));
    return 0;
}
