// lumidex-cli scan BACKUP_DIR [--password P] [--json]: scans one backup folder the way the
// window does and prints what every category holds.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/ProgressBar.h"
#include "cli/ScanJson.h"
#include "platform/InterruptWatch.h"
#include "platform/ResultCodes.h"
#include "store/BackupReader.h"
#include "store/LocalBackupRecovery.h"
#include "store/ScanRun.h"
#include "store/SizeText.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace lumidex::cli {

namespace {

void printTable(ScanRun& run)
{
    std::printf("%-22s %8s %12s\n", "Category", "Items", "Size");
    run.withStatistics([](const CStatisticsObj& statistics) {
        for (const ItemKind kind : allItemKinds) {
            std::uint32_t items = 0;
            std::uint64_t bytes = 0;
            if (const auto category = statistics.findCategory(kind)) {
                items = statistics.entries()[*category].node->items;
                for (const ItemEntry& entry : statistics.entries()) {
                    if (!entry.isGroup && entry.kind == kind) {
                        bytes += entry.size;
                    }
                }
            }
            std::printf("%-22s %8u %12s\n", std::string(itemKindName(kind)).c_str(), items,
                        sizeText(static_cast<std::int64_t>(bytes)).c_str());
        }
        std::printf("%-22s %8u %12s\n", "Total", statistics.root().items,
                    sizeText(static_cast<std::int64_t>(statistics.totalBytes())).c_str());
        return 0;
    });
}

} // namespace

int runScan(const std::vector<std::string>& arguments)
{
    std::string error;
    const auto parsed = parseArguments(arguments, {{"--password", true}, {"--json", false}}, 1, error);
    if (!parsed) {
        std::fprintf(stderr, "lumidex-cli scan: %s\n", error.c_str());
        return exitUsage;
    }
    const std::string& folder = parsed->positionals.front();
    const bool json = parsed->hasFlag("--json");

    // Made before the scan's worker starts, so that only the watch receives Ctrl-C.
    std::mutex runLock;
    ScanRun* running = nullptr;
    platform::InterruptWatch interrupts([&] {
        std::lock_guard lock(runLock);
        if (running) {
            running->stop();
        }
    });

    BackupReader reader;
    BackupSummary summary;
    if (reader.readBackupSummary(summary, folder) != result::Success) {
        std::fprintf(stderr,
                     "lumidex-cli scan: %s has no readable Info.plist; pick the backup folder itself\n",
                     folder.c_str());
        return 1;
    }
    reader.setCurrentBackup(summary);
    auto source = std::make_unique<CLocalBuckupRecovery>();
    source->attach(&reader);

    ProgressBar bar;
    std::vector<std::int32_t> progress;
    ScanEvents events;
    events.reported = [&progress](std::int32_t value) { progress.push_back(value); };
    events.progressShown = [&bar](std::int32_t percent) { bar.show(percent); };
    events.wrongPassword = [] { std::fputs("lumidex-cli scan: the backup password is wrong\n", stderr); };
    events.failed = [encrypted = summary.encrypted](std::int32_t code) {
        if (encrypted && code == result::Missing) {
            std::fputs("lumidex-cli scan: the backup is encrypted, and this build has no decryption program "
                       "to open it\n",
                       stderr);
            return;
        }
        std::fprintf(stderr, "lumidex-cli scan: the backup could not be opened (result %d)\n", code);
    };
    ScanRun run(std::move(source), parsed->value("--password").value_or(""), std::move(events));
    {
        std::lock_guard lock(runLock);
        running = &run;
    }
    run.start();
    run.waitUntilFinished();
    {
        std::lock_guard lock(runLock);
        running = nullptr;
    }
    bar.finish();

    if (json) {
        printJson({{"result", run.result()},
                   {"progress", progress},
                   {"categories", categoriesJson(run.results())}});
    } else {
        printTable(run);
    }
    if (interrupts.interrupted()) {
        return 130;
    }
    return run.result() == result::Success ? 0 : 1;
}

} // namespace lumidex::cli
