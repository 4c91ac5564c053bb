// Recovering a large benchmark backup: the media copies in files and MB per second next to cp
// copying the same files in the same run (target: at least 0.8 of cp's throughput); a whole
// media recover with its scan next to `cp -r` of a folder of the same files; the message
// conversations in conversations per second; the conversations' attachment copies against cp of
// the same files (target: at least 0.8 of cp's throughput) and the page writer's time per message
// with an attachment against a plain one (target: at most 1.5 times); and 8,000 small files that
// all carry one name next to 8,000 of distinct names (target: at most 1.2 times the time of the
// distinct names).
//
//   recover_bench BACKUP_FOLDER OUTPUT_FOLDER
//   recover_bench --page-writer OUTPUT_FOLDER    (the page writer's line alone)
#include "bench/BenchSupport.h"
#include "bench/WholeScan.h"
#include "export/ChatWriters.h"
#include "export/RecoverRun.h"
#include "platform/Paths.h"
#include "store/BackupReader.h"
#include "store/ScanRun.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace lumidex;
using namespace lumidex::bench;
namespace fs = std::filesystem;

constexpr ItemKind mediaKinds[] = {ItemKind::CameraRoll,          ItemKind::PhotoStream,
                                   ItemKind::AppPhotos,           ItemKind::AppVideos,
                                   ItemKind::MessagesAttachments, ItemKind::WhatsAppAttachments};

// Ticks exactly the given categories.
void tickOnly(ScanRun& scan, const std::vector<ItemKind>& kinds)
{
    scan.withStatistics([&](CStatisticsObj& statistics) {
        for (const ItemKind kind : allItemKinds) {
            if (const auto category = statistics.findCategory(kind)) {
                statistics.setTicked(*category, std::find(kinds.begin(), kinds.end(), kind) != kinds.end());
            }
        }
        return 0;
    });
}

// Runs a recover into `root` and returns its wall seconds (negative on a template failure).
double timedRecover(ScanRun& scan, const std::string& root, const std::string& deviceName,
                    RecoverCounts& counts)
{
    RecoverSetup setup;
    setup.recoverRoot = root;
    setup.templateFolder = platform::programFolder() + "template";
    setup.deviceName = deviceName;
    std::optional<RecoverRun> run;
    scan.withStatistics([&](const CStatisticsObj& statistics) {
        run.emplace(statistics, scan.results(), scan.source(), setup, RecoverEvents {});
        return 0;
    });
    if (run->loadTemplates() != 0) {
        return -1;
    }
    const double started = wallSeconds();
    run->start();
    run->waitUntilFinished();
    counts = run->counts();
    return wallSeconds() - started;
}

// A recover of the ticked categories from `results` in place of the scan's own; returns its wall
// seconds.
double recoverFromSeconds(ScanRun& scan, const ScanResults& results, const std::string& root,
                          RecoverCounts& counts)
{
    RecoverSetup setup;
    setup.recoverRoot = root;
    setup.templateFolder = platform::programFolder() + "template";
    std::optional<RecoverRun> run;
    scan.withStatistics([&](const CStatisticsObj& statistics) {
        run.emplace(statistics, results, scan.source(), setup, RecoverEvents {});
        return 0;
    });
    if (run->loadTemplates() != 0) {
        return -1;
    }
    ::sync();
    const double started = wallSeconds();
    run->start();
    run->waitUntilFinished();
    counts = run->counts();
    return wallSeconds() - started;
}

// The stored files of the conversations' attachments, each list once.
void collectAttachmentSources(const ScanResults& results, std::vector<std::string>& paths,
                              std::uint64_t& bytes)
{
    std::set<const void*> seen;
    for (const auto& [handle, messages] : results.conversations) {
        for (const MessageRecord& message : messages) {
            if (!message.attachments || !seen.insert(message.attachments.get()).second) {
                continue;
            }
            for (const MessageAttachment& attachment : *message.attachments) {
                if (attachment.inBackup()) {
                    paths.push_back(attachment.path);
                    bytes += fs::file_size(attachment.path);
                }
            }
        }
    }
}

// The page writer alone: `count` messages, plain or each with a copied picture, in CPU seconds
// per message, best of five.
double pageSecondsPerMessage(const std::string& folder, std::size_t count, bool withAttachments)
{
    HtmlTemplate pageTemplate;
    if (pageTemplate.load(platform::programFolder() + "template/Sms.html", "iPhone's Messages of Bench") !=
        0) {
        return -1;
    }
    std::vector<MessageRecord> messages;
    AttachmentCopies copies;
    messages.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        MessageRecord message {0,
                               static_cast<std::int32_t>(index % 2),
                               static_cast<std::int32_t>(index),
                               1,
                               "2024-03-02 18:41:07",
                               "+44 7700 900123",
                               "Anna Weber",
                               "See you at the station at seven, I'll bring the tickets."};
        if (withAttachments) {
            MessageAttachment picture;
            picture.name = "IMG_" + std::to_string(index) + ".jpeg";
            picture.kind = AttachmentKind::Picture;
            picture.size = 32768;
            picture.fileId = std::string(40, 'a');
            picture.path = "/stored";
            message.attachments = std::make_shared<const std::vector<MessageAttachment>>(1, picture);
            copies.add(message.attachments->front(),
                       AttachmentCopy {AttachmentCopy::State::Copied, "attachments/" + picture.name, {}});
        }
        messages.push_back(std::move(message));
    }
    // CPU time (the writes' system time in it), so that other work on a shared machine does not
    // blur a comparison of two runs of some tens of milliseconds.
    double best = -1;
    for (int round = 0; round < 5; ++round) {
        OutputNames names;
        const double started = processCpuSeconds();
        writeMessageConversation(messages.front(), messages, folder, pageTemplate, names, nullptr, copies);
        const double seconds = processCpuSeconds() - started;
        best = best < 0 ? seconds : std::min(best, seconds);
        fs::remove_all(folder);
    }
    return best / static_cast<double>(count);
}

// The page writer's line: a plain message against one with a picture.
void printPageWriterTimes(const std::string& folder)
{
    constexpr std::size_t pageMessages = 30000;
    const double plainPage = pageSecondsPerMessage(folder, pageMessages, false);
    const double attachmentPage = pageSecondsPerMessage(folder, pageMessages, true);
    std::printf("page writer, %zu messages: %.2f us a plain message, %.2f us one with a picture; ratio %.2f "
                "(target at most 1.5: %s)\n",
                pageMessages, plainPage * 1e6, attachmentPage * 1e6, attachmentPage / plainPage,
                verdict(attachmentPage / plainPage <= 1.5));
}

// Sources for the name benchmark: `count` small files below `folder`, listed once under one
// name ("image.jpeg") and once under distinct names.
void writeNameSources(const std::string& folder, int count, ScanResults& sameName, ScanResults& distinct,
                      CStatisticsObj& statistics)
{
    std::vector<ItemSpec> specs;
    fs::create_directories(folder);
    const std::string bytes(1024, 'x');
    for (int index = 0; index < count; ++index) {
        const std::string path = folder + "/" + std::to_string(index);
        std::ofstream(path, std::ios::binary) << bytes;
        sameName.cameraRoll.push_back({bytes.size(), "image.jpeg", path});
        distinct.cameraRoll.push_back({bytes.size(), "image" + std::to_string(index) + ".jpeg", path});
        specs.push_back({bytes.size(), 0, {}});
    }
    statistics.addCategory(ItemKind::CameraRoll, specs);
}

// Recovers the listed files into `root` (removed afterwards) and returns the wall seconds.
double namedRecoverSeconds(IPhoneRecoveryParse& source, const CStatisticsObj& statistics,
                           const ScanResults& results, const std::string& root, RecoverCounts& counts)
{
    RecoverSetup setup;
    setup.recoverRoot = root;
    setup.templateFolder = platform::programFolder() + "template";
    RecoverRun run(statistics, results, source, setup, RecoverEvents {});
    if (run.loadTemplates() != 0) {
        return -1;
    }
    ::sync();
    const double started = wallSeconds();
    run.start();
    run.waitUntilFinished();
    const double seconds = wallSeconds() - started;
    counts = run.counts();
    fs::remove_all(root);
    return seconds;
}

template <typename Items>
void collectSources(const Items& items, std::vector<std::string>& paths, std::uint64_t& bytes)
{
    for (const auto& item : items) {
        paths.push_back(item.path);
        bytes += item.size;
    }
}

// A finished scan of the backup.
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--page-writer") {
        printPageWriterTimes(std::string(argv[2]) + "/page");
        return 0;
    }
    if (argc != 3) {
        std::fputs("usage: recover_bench BACKUP_FOLDER OUTPUT_FOLDER\n"
                   "       recover_bench --page-writer OUTPUT_FOLDER\n",
                   stderr);
        return 2;
    }
    const std::string output = argv[2];
    fs::remove_all(output);
    fs::create_directories(output + "/appdata");
    BackupReader reader({output + "/appdata", output + "/appdata/root", output + "/appdata/tmp"});
    BackupSummary summary;
    if (reader.readBackupSummary(summary, argv[1]) != 0) {
        std::fprintf(stderr, "recover_bench: %s is not a backup folder\n", argv[1]);
        return 1;
    }
    const std::unique_ptr<ScanRun> firstScan = scanWholeBackup(reader, summary);
    ScanRun& scan = *firstScan;
    const ScanResults& results = scan.results();

    std::vector<std::string> mediaFiles;
    std::uint64_t mediaBytes = 0;
    collectSources(results.cameraRoll, mediaFiles, mediaBytes);
    collectSources(results.photoStream, mediaFiles, mediaBytes);
    collectSources(results.appPhotos, mediaFiles, mediaBytes);
    collectSources(results.appVideos, mediaFiles, mediaBytes);
    collectSources(results.messageAttachments, mediaFiles, mediaBytes);
    collectSources(results.whatsAppAttachments, mediaFiles, mediaBytes);
    const double megabytes = static_cast<double>(mediaBytes) / (1024.0 * 1024.0);

    // Both copies read warm sources and start with nothing left to write back: a copy right
    // after another would otherwise pay for the first one's write-back. Two rounds each, the
    // better one counts.
    tickOnly(scan, std::vector<ItemKind>(std::begin(mediaKinds), std::end(mediaKinds)));
    RecoverCounts counts;
    double ours = -1;
    double cp = -1;
    for (int round = 0; round < 2; ++round) {
        fs::create_directories(output + "/cp");
        ::sync();
        const double cpRound = copyProgramSeconds(mediaFiles, output + "/cp");
        fs::remove_all(output + "/cp");
        cp = cp < 0 ? cpRound : std::min(cp, cpRound);
        ::sync();
        const double oursRound = timedRecover(scan, output + "/media", summary.displayName, counts);
        fs::remove_all(output + "/media");
        ours = ours < 0 ? oursRound : std::min(ours, oursRound);
    }
    // The same files once more, hard-linked into one folder for `cp -r`, against a scan of the
    // whole backup followed by the media recover: what a person waits for either way.
    fs::create_directories(output + "/sources");
    for (std::size_t index = 0; index < mediaFiles.size(); ++index) {
        const std::string link = output + "/sources/" + std::to_string(index);
        std::error_code error;
        fs::create_hard_link(mediaFiles[index], link, error);
        if (error) {
            fs::copy_file(mediaFiles[index], link, error);
        }
    }
    ::sync();
    const double copyTree = copyTreeSeconds(output + "/sources", output + "/cp-r");
    fs::remove_all(output + "/cp-r");
    ::sync();
    const double scanStarted = wallSeconds();
    const std::unique_ptr<ScanRun> rescan = scanWholeBackup(reader, summary);
    tickOnly(*rescan, std::vector<ItemKind>(std::begin(mediaKinds), std::end(mediaKinds)));
    RecoverCounts rescanCounts;
    const double recoverSeconds = timedRecover(*rescan, output + "/whole", summary.displayName, rescanCounts);
    const double wholeSeconds = wallSeconds() - scanStarted;
    fs::remove_all(output + "/whole");
    fs::remove_all(output + "/sources");
    std::printf("media: %d of %d files, %.1f MB, %d failed\n", counts.done, counts.total, megabytes,
                counts.failed);
    std::printf("  recover: %8.1f ms  %9.0f files/s  %8.1f MB/s\n", ours * 1000, counts.done / ours,
                megabytes / ours);
    if (cp > 0) {
        std::printf("  cp:      %8.1f ms  %9.0f files/s  %8.1f MB/s\n", cp * 1000, mediaFiles.size() / cp,
                    megabytes / cp);
        std::printf("  recover throughput / cp throughput = %.2f (target at least 0.8: %s)\n", cp / ours,
                    verdict(cp / ours >= 0.8));
    }
    std::printf("media with the scan: scan %.1f ms + recover %.1f ms = %.1f ms; cp -r of the same files "
                "%.1f ms; ratio %.2f\n",
                (wholeSeconds - recoverSeconds) * 1000, recoverSeconds * 1000, wholeSeconds * 1000,
                copyTree * 1000, copyTree > 0 ? wholeSeconds / copyTree : 0.0);
    ::sync();

    std::size_t messages = 0;
    for (const auto& [handle, list] : results.conversations) {
        messages += list.size();
    }
    // Five rounds, each starting with nothing left to write back; the median is the figure.
    tickOnly(scan, {ItemKind::Messages});
    std::vector<double> conversationRounds;
    for (int round = 0; round < 5; ++round) {
        ::sync();
        conversationRounds.push_back(timedRecover(scan, output + "/messages", summary.displayName, counts));
        fs::remove_all(output + "/messages");
    }
    std::sort(conversationRounds.begin(), conversationRounds.end());
    const double conversations = conversationRounds[conversationRounds.size() / 2];
    const auto perSecond = [&](double seconds) {
        return static_cast<double>(results.messages.size()) / seconds;
    };
    std::printf(
        "conversations: %zu with %zu messages in %.1f / %.1f / %.1f ms (min / median / max of %zu "
        "rounds): %.0f / %.0f / %.0f conversations/s (median: target at least 2000: %s), %.0f messages/s\n",
        results.messages.size(), messages, conversationRounds.front() * 1000, conversations * 1000,
        conversationRounds.back() * 1000, conversationRounds.size(), perSecond(conversationRounds.back()),
        perSecond(conversations), perSecond(conversationRounds.front()),
        verdict(perSecond(conversations) >= 2000), messages / conversations);

    // The attachment copies: the conversations' messages that carry attachments, recovered with
    // and without the attachments that are in the backup (those it lacks, failure rows, are in
    // both); the difference is the copies, set against cp of the same files. Only those messages,
    // so that the pages around the copies stay small and the difference is not lost in the time
    // of writing 580,000 messages. Five rounds, the two runs taking turns to go first.
    std::vector<std::string> attachmentFiles;
    std::uint64_t attachmentBytes = 0;
    collectAttachmentSources(results, attachmentFiles, attachmentBytes);
    ScanResults withAttachments = results;
    for (auto& [handle, list] : withAttachments.conversations) {
        std::erase_if(list, [](const MessageRecord& message) {
            return !message.attachments || message.attachments->empty();
        });
    }
    ScanResults withoutAttachments = withAttachments;
    for (auto& [handle, list] : withoutAttachments.conversations) {
        for (MessageRecord& message : list) {
            std::vector<MessageAttachment> lacking;
            std::copy_if(message.attachments->begin(), message.attachments->end(),
                         std::back_inserter(lacking),
                         [](const MessageAttachment& attachment) { return !attachment.inBackup(); });
            message.attachments = std::make_shared<const std::vector<MessageAttachment>>(std::move(lacking));
        }
    }
    // Every run writes into a folder of its own, all removed at the end: a file system that has
    // just freed thousands of inodes passes over them for a while when it allocates new ones,
    // which would load whichever run came after a removal.
    constexpr int copyRounds = 5;
    std::vector<double> copyRatios;
    std::vector<double> copyTimes;
    std::vector<double> cpTimes;
    RecoverCounts attachmentCounts;
    for (int round = 0; round < copyRounds; ++round) {
        const std::string suffix = std::to_string(round);
        fs::create_directories(output + "/cp" + suffix);
        ::sync();
        const double cpRound = copyProgramSeconds(attachmentFiles, output + "/cp" + suffix);
        RecoverCounts plainCounts;
        const auto withRun = [&] {
            return recoverFromSeconds(scan, withAttachments, output + "/with" + suffix, attachmentCounts);
        };
        const auto withoutRun = [&] {
            return recoverFromSeconds(scan, withoutAttachments, output + "/without" + suffix, plainCounts);
        };
        double withRound = 0;
        double withoutRound = 0;
        if (round % 2 == 0) {
            withRound = withRun();
            withoutRound = withoutRun();
        } else {
            withoutRound = withoutRun();
            withRound = withRun();
        }
        cpTimes.push_back(cpRound);
        copyTimes.push_back(withRound - withoutRound);
        copyRatios.push_back(cpRound / (withRound - withoutRound));
    }
    for (int round = 0; round < copyRounds; ++round) {
        for (const char* run : {"/cp", "/with", "/without"}) {
            fs::remove_all(output + run + std::to_string(round));
        }
    }
    const auto spread = [](std::vector<double> values, double scale) {
        std::sort(values.begin(), values.end());
        char text[96];
        std::snprintf(text, sizeof text, "%.2f / %.2f / %.2f", values.front() * scale,
                      values[values.size() / 2] * scale, values.back() * scale);
        return std::string(text);
    };
    std::printf("conversation attachments: %zu files, %.1f MB, %d rows, %d failed\n", attachmentFiles.size(),
                static_cast<double>(attachmentBytes) / (1024.0 * 1024.0), attachmentCounts.done,
                attachmentCounts.failed);
    std::printf(
        "  copies (with them - without them) %s ms, cp of the same files %s ms (min / median / max)\n",
        spread(copyTimes, 1000).c_str(), spread(cpTimes, 1000).c_str());
    std::vector<double> sortedRatios = copyRatios;
    std::sort(sortedRatios.begin(), sortedRatios.end());
    std::printf(
        "  copy throughput / cp throughput = %s (min / median / max; target at least 0.8 for the median: "
        "%s)\n",
        spread(copyRatios, 1).c_str(), verdict(sortedRatios[sortedRatios.size() / 2] >= 0.8));
    printPageWriterTimes(output + "/page");

    // Three rounds, the two kinds taking turns so that both meet the same load; the best counts.
    constexpr int sameNameCount = 8000;
    ScanResults sameNames;
    ScanResults distinctNames;
    CStatisticsObj nameStatistics;
    writeNameSources(output + "/name-sources", sameNameCount, sameNames, distinctNames, nameStatistics);
    RecoverCounts distinctCounts;
    RecoverCounts sameCounts;
    double distinct = -1;
    double same = -1;
    for (int round = 0; round < 3; ++round) {
        const double distinctRound = namedRecoverSeconds(scan.source(), nameStatistics, distinctNames,
                                                         output + "/names", distinctCounts);
        distinct = distinct < 0 ? distinctRound : std::min(distinct, distinctRound);
        const double sameRound =
            namedRecoverSeconds(scan.source(), nameStatistics, sameNames, output + "/names", sameCounts);
        same = same < 0 ? sameRound : std::min(same, sameRound);
    }
    fs::remove_all(output + "/name-sources");
    std::printf("%d files of 1 KiB: distinct names %.1f ms (%d done, %d failed), all named image.jpeg "
                "%.1f ms (%d done, %d failed)\n",
                sameNameCount, distinct * 1000, distinctCounts.done, distinctCounts.failed, same * 1000,
                sameCounts.done, sameCounts.failed);
    std::printf("  same name / distinct names = %.2f (target at most 1.2: %s)\n", same / distinct,
                verdict(same / distinct <= 1.2));
    std::printf("peak memory %.1f MiB\n", peakResidentMiB());
    fs::remove_all(output);
    return 0;
}
