// A full scan of a large benchmark backup (mkbackup --files 200000 --media 30000 --messages ...),
// timed step by step, against the least any scan of it must do: reading 512 bytes of every file
// that a media walk tests, and the sqlite3 shell running the readers' statements. Prints the
// figures and judges the peak memory (below 1 GiB); the target of 1.2 times the least is judged on
// the comparison of whole processes with exactly the statements the scan runs, bench/scan-floor.
//
//   scan_bench BACKUP_FOLDER
#include "bench/BenchSupport.h"
#include "bench/BuiltStatements.h"
#include "platform/Files.h"
#include "records/ReaderStatements.h"
#include "store/BackupReader.h"
#include "store/FileType.h"
#include "store/LocalBackupRecovery.h"
#include "store/ScanRun.h"
#include "store/WellKnownDatabases.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace lumidex;
using namespace lumidex::bench;

// Turns a scan step into the name printed in the timing table, by its numeric value: the names
// must stay in the same order as the ScanStep values, so the first name is step 0.
const char* stepName(ScanStep step)
{
    static const char* const names[] = {"Camera Roll and Photo Stream",
                                        "Messages",
                                        "Messages Attachments",
                                        "Contacts",
                                        "Call History",
                                        "Notes",
                                        "App files",
                                        "WhatsApp chats",
                                        "WhatsApp Attachments",
                                        "Voicemail",
                                        "Reminders",
                                        "Calendar",
                                        "Voice Memos",
                                        "Safari",
                                        "App documents"};
    const auto index = static_cast<std::size_t>(step);
    // A step past the end of the table prints as "another step" rather than reading outside the
    // array.
    return index < std::size(names) ? names[index] : "another step";
}

// Reads the first 512 bytes of every stored file that the walks test, as often as they test it.
std::size_t readCandidateHeads(const std::vector<ManifestEntry>& manifest, const StoredFiles& files)
{
    // Counts one candidate per test, not per file, so a file tested by two walks adds two.
    std::size_t candidates = 0;
    for (const ManifestEntry& entry : manifest) {
        const std::string& text = entry.domainPath;
        // Each true comparison adds one, so walks runs from 0 to 3; a DCIM or PhotoStreams path
        // counts once even if it matched both. For example "AppDomain-x/Attachments/a.jpg" gives 0
        // + 1 + 1 = 2, and that file is read twice.
        const int walks = (text.find("CameraRollDomain-Media/DCIM/") != std::string::npos ||
                           text.find("MediaDomain-Media/PhotoStreamsData/") != std::string::npos) +
            (text.find("/Attachments/") != std::string::npos) +
            (text.find("AppDomain-") != std::string::npos);
        for (int walk = 0; walk < walks; ++walk) {
            // A fresh file each time, so every test pays its own open and read, as a separate walk
            // would.
            platform::InputFile file;
            std::array<char, fileTypeHeaderSize> head {};
            std::size_t count = 0;
            // The bytes read are thrown away; only the cost counts. A file that fails to open is
            // still counted as a candidate.
            if (file.open(files.pathOf(entry.fileId)) == 0) {
                file.readFully(head.data(), head.size(), count);
            }
            ++candidates;
        }
    }
    return candidates;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: scan_bench BACKUP_FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    // An empty name means no work folder could be made, and the bench exits with 1.
    const std::string work = makeWorkFolder("scan-bench");
    if (work.empty()) {
        return 1;
    }
    // The reader works in this folder, with its root and temporary folders inside it.
    BackupReader reader({work, std::string(work) + "/root", std::string(work) + "/tmp"});
    BackupSummary summary;
    if (reader.readBackupSummary(summary, folder) != 0) {
        std::fprintf(stderr, "scan_bench: %s is not a backup folder\n", folder.c_str());
        return 1;
    }
    // The backup is made current before the source is attached, so the scan reads this backup.
    reader.setCurrentBackup(summary);
    auto source = std::make_unique<CLocalBuckupRecovery>();
    source->attach(&reader);

    // The peak before the scan, printed beside the scan's peak so the share taken by the program's
    // start-up can be seen.
    const double baseline = peakResidentMiB();
    struct Mark
    {
        std::string name;
        double wall;
        double cpu;
    };
    // Every event appends a mark, and the table prints each mark minus the one before it. If the
    // manifest opens at 0.4 s and Messages finishes at 1.1 s, the Messages row shows 700 ms.
    std::vector<Mark> marks = {{"start", wallSeconds(), processCpuSeconds()}};
    ScanEvents events;
    events.opened = [&] { marks.push_back({"open (manifest)", wallSeconds(), processCpuSeconds()}); };
    events.stepFinished = [&](ScanStep step, const std::vector<ItemKind>&) {
        marks.push_back({stepName(step), wallSeconds(), processCpuSeconds()});
    };
    ScanRun run(std::move(source), "", std::move(events));
    run.start();
    run.waitUntilFinished();
    const double peak = peakResidentMiB();

    std::printf("Scan of %s (%zu manifest entries), result %d\n", folder.c_str(), reader.manifest().size(),
                run.result());
    std::printf("%-30s %10s %10s\n", "step", "wall ms", "cpu ms");
    // Starts at 1 because the "start" mark has no earlier mark to subtract.
    for (std::size_t index = 1; index < marks.size(); ++index) {
        std::printf("%-30s %10.1f %10.1f\n", marks[index].name.c_str(),
                    (marks[index].wall - marks[index - 1].wall) * 1000,
                    (marks[index].cpu - marks[index - 1].cpu) * 1000);
    }
    // From "start" to the last mark, which is the last step to finish, so any work after that step
    // is left out.
    const double scanWall = marks.back().wall - marks.front().wall;
    const double scanCpu = marks.back().cpu - marks.front().cpu;
    std::printf("%-30s %10.1f %10.1f\n", "whole scan", scanWall * 1000, scanCpu * 1000);
    std::printf("peak memory %.1f MiB (%.1f MiB before the scan)\n", peak, baseline);

    // The least a scan must do, measured the same way.
    const StoredFiles files {reader.currentFolder(), false, reader.manifestDatabaseLayout()};
    // Wall and CPU time are taken around the reads alone, so the file lookups below stay out of
    // the figure.
    const double readWallStart = wallSeconds();
    const double readCpuStart = processCpuSeconds();
    const std::size_t candidates = readCandidateHeads(reader.manifest(), files);
    const double readWall = wallSeconds() - readWallStart;
    const double readCpu = processCpuSeconds() - readCpuStart;
    const std::string addressBook = wellKnownDatabasePath(files, WellKnownDatabase::Contacts);
    const std::string whatsApp = findWhatsAppChatDatabase(reader.manifest(), files);
    const std::string messages = wellKnownDatabasePath(files, WellKnownDatabase::Messages);
    const std::string messageStatement = messageStatementFor(messages);
    const std::string attachmentStatement = smsAttachmentStatementFor(messages);
    const std::string callStatement = callStatementFor(callHistoryDatabasePath(files));
    // Each pair is a database and a statement for the sqlite3 shell. The address-book statement is
    // listed three times, so its cost counts three times in the total.
    const double shell = shellSecondsFor({
        {messages, statements::groupChatMembers},
        {messages, attachmentStatement.c_str()},
        {messages, messageStatement.c_str()},
        {addressBook, statements::addressBookNewer},
        {addressBook, statements::addressBookNewer},
        {addressBook, statements::addressBookStoredValues},
        {callHistoryDatabasePath(files), callStatement.c_str()},
        {addressBook, statements::addressBookNewer},
        {wellKnownDatabasePath(files, WellKnownDatabase::Notes), statements::notes},
        {whatsApp, statements::whatsAppSessions},
        {whatsApp, statements::whatsAppMembers},
        {whatsApp, statements::whatsAppMessages},
        {whatsApp, statements::whatsAppMedia},
    });
    std::printf("512-byte reads of %zu candidate files: %.1f ms wall, %.1f ms cpu\n", candidates,
                readWall * 1000, readCpu * 1000);
    // A negative result means the shell could not run, and the note is added to the line.
    std::printf("sqlite3 shell, the readers' statements: %.1f ms cpu%s\n", shell * 1000,
                shell < 0 ? " (the shell could not run)" : "");
    // The ratio is only printed when the shell gave a positive time, so a failed run gives no
    // ratio and the divisor is never zero.
    if (shell > 0) {
        // For example a scan CPU of 6.0 s against 1.0 s of reads and 4.0 s of shell gives 6.0 /
        // 5.0 = 1.20.
        const double least = readCpu + shell;
        // Only the readers' main statements: the whole processes, with every statement the scan
        // runs, are set against each other by bench/scan-floor, which judges the target.
        std::printf("scan cpu / (reads + shell) cpu = %.2f (the main statements only; the whole-process "
                    "comparison below is the one with every statement)\n",
                    scanCpu / least);
    }
    // 1024 MiB is 1 GiB. The peak must be strictly below it to be met, and the exit code stays 0
    // even when it is missed.
    std::printf("peak memory target: below 1024 MiB: %s\n", peak < 1024 ? "met" : "MISSED");
    return 0;
}
