// lumidex-cli scan BACKUP_DIR | --device [UDID] [--password P | --password-stdin] [--json]: scans
// one backup folder, or the connected device through a fresh backup, the way the window does and
// prints what every category holds.
#include "cli/BackupChoice.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/FolderScan.h"
#include "cli/JsonWriter.h"
#include "cli/PasswordInput.h"
#include "cli/ScanJson.h"
#include "cli/TerminalText.h"
#include "platform/InterruptWatch.h"
#include "platform/ResultCodes.h"
#include "platform/SecretMemory.h"
#include "store/SizeText.h"

#include <array>
#include <cstdio>

namespace lumidex::cli {

namespace {

// Prints one row per kind with its item count and summed byte size, then a Total row, then a line
// about deleted messages when any were deleted.
void printTable(ScanRun& run)
{
    std::printf("%-22s %8s %12s\n", "Category", "Items", "Size");
    run.withStatistics([](const CStatisticsObj& statistics) {
        // One slot past the number of kinds, indexed by each entry's kind as a number. Group
        // entries add nothing, so only leaf sizes are summed.
        std::array<std::uint64_t, allItemKinds.size() + 1> bytes {};
        for (const ItemEntry& entry : statistics.entries()) {
            if (!entry.isGroup) {
                bytes[static_cast<std::size_t>(entry.kind)] += entry.size;
            }
        }
        for (const ItemKind kind : allItemKinds) {
            const CountNode* category = statistics.categoryNode(kind);
            // A kind with no category node prints 0 items but still prints its summed size.
            std::printf("%-22s %8u %12s\n", std::string(itemKindName(kind)).c_str(),
                        category ? category->items : 0,
                        sizeText(static_cast<std::int64_t>(bytes[static_cast<std::size_t>(kind)])).c_str());
        }
        // The Total row takes its bytes from totalBytes rather than from the column above, so the
        // two need not add up alike.
        std::printf("%-22s %8u %12s\n", "Total", statistics.root().items,
                    sizeText(static_cast<std::int64_t>(statistics.totalBytes())).c_str());
        return 0;
    });
    const std::int64_t recovered = run.recoveredDeletedMessages();
    // Counts found and unfound messages together. With 5 recovered and 3 unrecovered this gives 8,
    // printed as "8 messages were deleted; 5 of them recovered". With 0 recovered, the "not found"
    // line is printed instead.
    const std::int64_t deleted = run.unrecoveredDeletedMessages() + recovered;
    if (deleted > 0 && recovered == 0) {
        std::printf("%lld deleted messages were not found\n", static_cast<long long>(deleted));
    } else if (deleted > 0) {
        std::printf("%lld messages were deleted; %lld of them recovered\n", static_cast<long long>(deleted),
                    static_cast<long long>(recovered));
    }
}

// {"Camera Roll": 0, ...}: each category's result, null for a category whose step never ran.
void writeCategoryResults(JsonWriter& json, const ScanRun& run)
{
    std::vector<JsonMember> members;
    for (const ItemKind kind : allItemKinds) {
        members.push_back({itemKindName(kind), [&run, kind](JsonWriter& out) {
                               // An empty categoryResult means that category's step never ran,
                               // which is written as null rather than as a code.
                               if (const auto code = run.categoryResult(kind)) {
                                   out.integer(*code);
                               } else {
                                   out.null();
                               }
                           }});
    }
    writeObject(json, std::move(members));
}

// [{"category", "file", "result"}, ...]: the databases the backup holds that could not be read
// whole, in reading order.
void writeUnread(JsonWriter& json, const ScanRun& run)
{
    json.beginArray();
    // One object for each database in the order unreadDatabases gives; an empty list writes [].
    for (const DatabaseReading& unread : run.unreadDatabases()) {
        writeObject(json,
                    {{"category", [&unread](JsonWriter& out) { out.string(itemKindName(unread.kind)); }},
                     {"file", [&unread](JsonWriter& out) { out.string(unread.file); }},
                     {"result", [&unread](JsonWriter& out) { out.integer(unread.result); }}});
    }
    json.endArray();
}

} // namespace

// Writes a report even when the scan failed or was interrupted. Returns exitUsage for bad
// arguments and 130 after an interrupt. Returns 0 only when the scan succeeded and the device was
// finished; otherwise it returns 1.
int runScan(const std::vector<std::string>& arguments)
{
    std::string error;
    const auto choice =
        parseBackupChoice(arguments, {passwordOption, passwordStdinOption, {"--json", false}}, {}, error);
    if (!choice) {
        std::fprintf(stderr, "lumidex-cli scan: %s\n", terminalText(error).c_str());
        return exitUsage;
    }
    const ParsedArguments* parsed = &choice->parsed;
    if (conflictingPasswordOptions(*parsed)) {
        std::fputs("lumidex-cli scan: give the password with --password or --password-stdin, not both\n",
                   stderr);
        return exitUsage;
    }
    FolderScan folderScan;
    // Made before the scan's worker starts, so that only the watch receives Ctrl-C.
    platform::InterruptWatch interrupts([&folderScan] { folderScan.stop(); });
    // With --device, folderOrUdid carries the optional UDID; without it, the backup folder.
    const bool prepared = choice->device ? folderScan.prepareDevice("scan", choice->folderOrUdid)
                                         : folderScan.prepare("scan", choice->folderOrUdid);
    if (!prepared) {
        return 1;
    }
    auto password = backupPassword(*parsed, folderScan.summary().encrypted, "scan",
                                   [&interrupts] { return interrupts.interrupted(); });
    if (!password) {
        // Releases the device, if one was prepared, before leaving without a password.
        folderScan.finishDevice();
        return interrupts.interrupted() ? 130 : 1;
    }
    const std::int32_t scanResult = folderScan.scan(*password);
    // The password is erased right after the scan, which is its only use.
    platform::eraseSecret(*password);
    // Finishing the device before the report lets its outcome count in the exit code.
    const bool deviceFinished = folderScan.finishDevice();
    if (parsed->hasFlag("--json")) {
        JsonWriter json(stdout);
        writeObject(
            json,
            {{"result", [&](JsonWriter& out) { out.integer(scanResult); }},
             {"manifestDamaged",
              [&](JsonWriter& out) { out.boolean(folderScan.run().source().manifestDamaged()); }},
             {"categoryResults", [&](JsonWriter& out) { writeCategoryResults(out, folderScan.run()); }},
             {"progress", [&](JsonWriter& out) { writeIntegers(out, folderScan.progress()); }},
             {"unread", [&](JsonWriter& out) { writeUnread(out, folderScan.run()); }},
             {"deletedMessages",
              [&](JsonWriter& out) {
                  // The total counts both found and unfound deleted messages, as the plain table
                  // does.
                  out.integer(folderScan.run().unrecoveredDeletedMessages() +
                              folderScan.run().recoveredDeletedMessages());
              }},
             {"recoveredDeletedMessages",
              [&](JsonWriter& out) { out.integer(folderScan.run().recoveredDeletedMessages()); }},
             {"unrecoveredDeletedMessages",
              [&](JsonWriter& out) { out.integer(folderScan.run().unrecoveredDeletedMessages()); }},
             {"categories", [&](JsonWriter& out) { writeCategories(out, folderScan.run().results()); }}});
        json.finish();
    } else {
        printTable(folderScan.run());
    }
    // Reached after either kind of output, so the results are left for process end in both cases.
    folderScan.leaveResultsToProcessEnd();
    if (interrupts.interrupted()) {
        return 130;
    }
    return scanResult == result::Success && deviceFinished ? 0 : 1;
}

} // namespace lumidex::cli
