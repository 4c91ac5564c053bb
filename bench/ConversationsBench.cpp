// The conversations of a recover alone, several rounds over one scan: per round the message
// conversations' transcripts and pages written without a recover run around them (CPU time),
// the message conversations recovered with their attachment copies (wall and CPU time,
// conversations per second), then the WhatsApp chats the same way. recover_bench measures the
// conversations among its other figures; this one repeats them, so that a change to the page
// writers or the copies can be measured and profiled without the media copies and the rest.
//
//   conversations_bench BACKUP_FOLDER OUTPUT_FOLDER [ROUNDS]
#include "bench/BenchSupport.h"
#include "bench/WholeScan.h"
#include "export/ChatWriters.h"
#include "export/RecoverRun.h"
#include "platform/Paths.h"
#include "store/BackupReader.h"
#include "store/ScanRun.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace lumidex;
using namespace lumidex::bench;
namespace fs = std::filesystem;

void tickOnly(ScanRun& scan, ItemKind wanted)
{
    scan.withStatistics([&](CStatisticsObj& statistics) {
        for (const ItemKind kind : allItemKinds) {
            if (const auto category = statistics.findCategory(kind)) {
                statistics.setTicked(*category, kind == wanted);
            }
        }
        return 0;
    });
}

struct Round
{
    double wall = -1;
    double cpu = -1;
};

// One recover of the ticked category into `root`, removed afterwards.
Round timedRecover(ScanRun& scan, const std::string& root)
{
    RecoverSetup setup;
    setup.recoverRoot = root;
    setup.templateFolder = platform::programFolder() + "template";
    std::optional<RecoverRun> run;
    scan.withStatistics([&](const CStatisticsObj& statistics) {
        run.emplace(statistics, scan.results(), scan.source(), setup, RecoverEvents {});
        return 0;
    });
    if (run->loadTemplates() != 0) {
        return {};
    }
    ::sync();
    const double cpuStarted = processCpuSeconds();
    const double started = wallSeconds();
    run->start();
    run->waitUntilFinished();
    const Round round {wallSeconds() - started, processCpuSeconds() - cpuStarted};
    fs::remove_all(root);
    return round;
}

// The message conversations' transcripts and pages alone, written straight into `root` without
// a recover run around them (no attachment copies, no progress rows); returns CPU seconds.
double writersSeconds(const ScanResults& results, const std::string& root)
{
    HtmlTemplate pageTemplate;
    if (pageTemplate.load(platform::programFolder() + "template/Sms.html", "iPhone's Messages of Bench") !=
        0) {
        return -1;
    }
    OutputNames names;
    const double started = processCpuSeconds();
    for (const MessageRecord& conversation : results.messages) {
        const auto found = results.conversations.find(conversation.handleId);
        if (found != results.conversations.end()) {
            writeMessageConversation(conversation, found->second,
                                     root + "/" + std::to_string(conversation.handleId), pageTemplate, names,
                                     nullptr);
        }
    }
    const double seconds = processCpuSeconds() - started;
    fs::remove_all(root);
    return seconds;
}

void printRounds(const char* what, std::size_t conversations, std::size_t messages, std::vector<Round> rounds)
{
    for (const Round& round : rounds) {
        std::printf("%s: %zu with %zu messages in %.1f ms (CPU %.1f ms): %.0f conversations/s\n", what,
                    conversations, messages, round.wall * 1000, round.cpu * 1000,
                    static_cast<double>(conversations) / round.wall);
    }
    std::sort(rounds.begin(), rounds.end(), [](const Round& a, const Round& b) { return a.wall < b.wall; });
    const auto rate = [&](const Round& round) { return static_cast<double>(conversations) / round.wall; };
    std::printf("%s: conversations/s min / median / max %.0f / %.0f / %.0f\n", what, rate(rounds.back()),
                rate(rounds[rounds.size() / 2]), rate(rounds.front()));
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    if (argc == 4) {
        const std::string_view value = argv[3];
        const auto parsed = std::from_chars(value.data(), value.data() + value.size(), rounds);
        if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() || rounds < 1) {
            argc = 0;
        }
    }
    if (argc != 3 && argc != 4) {
        std::fputs("usage: conversations_bench BACKUP_FOLDER OUTPUT_FOLDER [ROUNDS]\n", stderr);
        return 2;
    }
    const std::string output = argv[2];
    fs::remove_all(output);
    fs::create_directories(output + "/appdata");
    BackupReader reader({output + "/appdata", output + "/appdata/root", output + "/appdata/tmp"});
    BackupSummary summary;
    if (reader.readBackupSummary(summary, argv[1]) != 0) {
        std::fprintf(stderr, "conversations_bench: %s is not a backup folder\n", argv[1]);
        return 1;
    }
    const std::unique_ptr<ScanRun> wholeScan = scanWholeBackup(reader, summary);
    ScanRun& scan = *wholeScan;
    const ScanResults& results = scan.results();

    std::size_t messages = 0;
    for (const auto& [handle, list] : results.conversations) {
        messages += list.size();
    }
    std::size_t whatsAppMessages = 0;
    for (const auto& [session, list] : results.whatsAppChats) {
        whatsAppMessages += list.size();
    }
    std::vector<double> writerRounds;
    std::vector<Round> messageRounds;
    std::vector<Round> whatsAppRounds;
    for (int round = 0; round < rounds; ++round) {
        writerRounds.push_back(writersSeconds(results, output + "/writers"));
        tickOnly(scan, ItemKind::Messages);
        messageRounds.push_back(timedRecover(scan, output + "/messages"));
        tickOnly(scan, ItemKind::WhatsApp);
        whatsAppRounds.push_back(timedRecover(scan, output + "/whatsapp"));
    }
    std::sort(writerRounds.begin(), writerRounds.end());
    std::printf("message transcripts and pages alone, CPU ms min / median / max: %.1f / %.1f / %.1f\n",
                writerRounds.front() * 1000, writerRounds[writerRounds.size() / 2] * 1000,
                writerRounds.back() * 1000);
    printRounds("conversations", results.messages.size(), messages, messageRounds);
    printRounds("WhatsApp chats", results.whatsAppConversations.size(), whatsAppMessages, whatsAppRounds);
    fs::remove_all(output);
    return 0;
}
