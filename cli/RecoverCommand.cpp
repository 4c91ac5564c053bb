// lumidex-cli recover BACKUP_DIR | --device [UDID] OUT_DIR [--password P | --password-stdin]
// [--only CATEGORY]... [--deleted-only] [--heic-to-jpeg] [--json]: scans a backup (or the connected device),
// ticks every item (or those of the named categories) and recovers them into OUT_DIR the way the recover
// window does.
#include "cli/BackupChoice.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/FolderScan.h"
#include "cli/JsonWriter.h"
#include "cli/PasswordInput.h"
#include "cli/TerminalText.h"
#include "export/RecoverRun.h"
#include "platform/InterruptWatch.h"
#include "platform/ProgramPaths.h"
#include "platform/ResultCodes.h"
#include "platform/SecretMemory.h"

#include <atomic>
#include <cstdio>
#include <optional>

namespace lumidex::cli {

namespace {

// Compares the name exactly against each kind's itemKindName, so a --only value must be spelled as
// the table prints it; a name that matches nothing gives nullopt.
std::optional<ItemKind> itemKindNamed(const std::string& name)
{
    for (const ItemKind kind : allItemKinds) {
        if (itemKindName(kind) == name) {
            return kind;
        }
    }
    return std::nullopt;
}

// Leaves ticked only the categories named by --only (all when none is named) and switches the
// deleted-only filter on where asked.
void selectItems(CStatisticsObj& statistics, const std::vector<ItemKind>& only, bool deletedOnly)
{
    for (const ItemKind kind : allItemKinds) {
        const auto category = statistics.findCategory(kind);
        // Kinds that the statistics have no category for are skipped, so they are neither ticked
        // nor filtered.
        if (!category) {
            continue;
        }
        // With no --only, every found category stays ticked. With --only Notes, Notes is ticked
        // and every other found category is unticked.
        const bool wanted = only.empty() || std::find(only.begin(), only.end(), kind) != only.end();
        statistics.setTicked(*category, wanted);
        // The deleted-only filter is set on every found kind, including unticked ones.
        if (deletedOnly) {
            statistics.setDeletedOnly(kind, true);
        }
    }
}

} // namespace

// Parses the arguments, then prepares and scans the backup or device, ticks the wanted items, runs
// the recover into OUT_DIR and reports. Returns exitUsage for bad arguments and 130 after an
// interrupt. Returns 0 only when no item failed and the device was finished; otherwise it returns
// 1.
int runRecover(const std::vector<std::string>& arguments)
{
    std::string error;
    const auto choice = parseBackupChoice(arguments,
                                          {passwordOption,
                                           passwordStdinOption,
                                           {"--only", true},
                                           {"--deleted-only", false},
                                           {"--heic-to-jpeg", false},
                                           {"--json", false}},
                                          {"OUT_DIR"}, error);
    if (!choice) {
        std::fprintf(stderr, "lumidex-cli recover: %s\n", terminalText(error).c_str());
        return exitUsage;
    }
    const ParsedArguments* parsed = &choice->parsed;
    if (conflictingPasswordOptions(*parsed)) {
        std::fputs("lumidex-cli recover: give the password with --password or --password-stdin, not both\n",
                   stderr);
        return exitUsage;
    }
    std::vector<ItemKind> only;
    // Every --only value is checked before anything is prepared, so an unknown category ends the
    // command before the backup is touched.
    if (const auto named = parsed->values.find("--only"); named != parsed->values.end()) {
        for (const std::string& name : named->second) {
            const auto kind = itemKindNamed(name);
            if (!kind) {
                std::fprintf(stderr, "lumidex-cli recover: unknown category \"%s\"\n",
                             terminalText(name).c_str());
                return exitUsage;
            }
            only.push_back(*kind);
        }
    }

    FolderScan folderScan;
    // Atomic because the interrupt handler reads it while this thread sets it and clears it around
    // the run.
    std::atomic<RecoverRun*> recovering = nullptr;
    // The handler stops the scan and, once a recover run is registered, cancels it too. It is
    // built before preparing, so an interrupt at any later step reaches it.
    platform::InterruptWatch interrupts([&] {
        folderScan.stop();
        if (RecoverRun* run = recovering.load()) {
            run->cancel();
        }
    });
    const bool prepared = choice->device ? folderScan.prepareDevice("recover", choice->folderOrUdid)
                                         : folderScan.prepare("recover", choice->folderOrUdid);
    if (!prepared) {
        return 1;
    }
    // The encrypted flag from the summary decides whether a password is needed at all. The
    // callback lets a waiting prompt give up once an interrupt arrives.
    auto password = backupPassword(*parsed, folderScan.summary().encrypted, "recover",
                                   [&interrupts] { return interrupts.interrupted(); });
    if (!password) {
        // Releases the device, if one was prepared, before leaving without a password.
        folderScan.finishDevice();
        return interrupts.interrupted() ? 130 : 1;
    }
    const std::int32_t scanResult = folderScan.scan(*password);
    // The password is erased right after the scan, which is its only use.
    platform::eraseSecret(*password);
    const bool deviceFinished = folderScan.finishDevice();
    if (interrupts.interrupted() || scanResult != result::Success) {
        // On an interrupt or a failed scan, the results are left for process end rather than freed
        // before returning.
        folderScan.leaveResultsToProcessEnd();
        return interrupts.interrupted() ? 130 : 1;
    }
    ScanRun& scan = folderScan.run();
    scan.withStatistics([&](CStatisticsObj& statistics) {
        // Ticking goes through withStatistics, which passes the statistics to the callback; the 0
        // returned here is not used.
        selectItems(statistics, only, parsed->hasFlag("--deleted-only"));
        return 0;
    });

    RecoverSetup setup;
    // rest.front() is OUT_DIR, the one extra positional that parseBackupChoice was told to expect.
    setup.recoverRoot = choice->rest.front();
    setup.templateFolder = platform::programDataFolder() + "template";
    setup.deviceName = folderScan.summary().displayName;
    setup.heifToJpeg = parsed->hasFlag("--heic-to-jpeg");
    std::optional<RecoverRun> run;
    scan.withStatistics([&](const CStatisticsObj& statistics) {
        // The run is built from the statistics as they stand after ticking, so it sees only the
        // selected items.
        run.emplace(statistics, scan.results(), scan.source(), setup, RecoverEvents {});
        return 0;
    });
    // A template that fails to load ends the command with 1 before anything is recovered.
    if (const std::int32_t loaded = run->loadTemplates(); loaded != 0) {
        std::fprintf(stderr, "lumidex-cli recover: a page template in %s could not be loaded (error %d)\n",
                     terminalText(setup.templateFolder).c_str(), loaded);
        return 1;
    }
    // Registering before the check closes the gap between them. An interrupt that came earlier is
    // caught by the check, and one that comes later reaches the handler.
    recovering = &*run;
    if (interrupts.interrupted()) {
        run->cancel();
    }
    run->start();
    run->waitUntilFinished();
    // Cleared before the run is read and freed, so the handler can no longer reach it.
    recovering = nullptr;
    // The run is done with the results; the recover run itself is freed on return.
    folderScan.leaveResultsToProcessEnd();

    // "succeeded" is derived as done minus failed, so done 10 with failed 2 reports 8 succeeded.
    const RecoverCounts counts = run->counts();
    const std::vector<RecoverRow> rows = run->rows();
    if (parsed->hasFlag("--json")) {
        JsonWriter json(stdout);
        writeObject(json,
                    {{"done", [&](JsonWriter& out) { out.integer(counts.done); }},
                     {"total", [&](JsonWriter& out) { out.integer(counts.total); }},
                     {"succeeded", [&](JsonWriter& out) { out.integer(counts.done - counts.failed); }},
                     {"failed", [&](JsonWriter& out) { out.integer(counts.failed); }},
                     {"runStamp", [&](JsonWriter& out) { out.string(run->runStamp()); }},
                     {"rows", [&](JsonWriter& out) {
                          out.beginArray();
                          for (const RecoverRow& row : rows) {
                              out.beginObject();
                              out.key("path").string(row.path);
                              out.key("status").string(row.status);
                              out.endObject();
                          }
                          out.endArray();
                      }}});
        json.finish();
    } else {
        std::printf("%d/%d item(s) recovered: %d succeeded, %d failed\n", counts.done, counts.total,
                    counts.done - counts.failed, counts.failed);
        for (const RecoverRow& row : rows) {
            // Plain output lists only the failed rows, while JSON lists every row with its status.
            if (row.failed) {
                std::printf("failed: %s: %s\n", terminalText(row.path).c_str(),
                            terminalText(row.status).c_str());
            }
        }
    }
    // An interrupt takes precedence over the counts, so a cancelled run exits with 130 even when
    // nothing failed.
    if (interrupts.interrupted()) {
        return 130;
    }
    return counts.failed == 0 && deviceFinished ? 0 : 1;
}

} // namespace lumidex::cli
