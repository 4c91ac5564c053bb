// lumidex-cli list [--root DIR] [--json]: the backups of the backup root, newest first.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "store/BackupReader.h"

#include <cstdio>

namespace lumidex::cli {

namespace {

void printTable(const std::vector<BackupSummary>& summaries)
{
    if (summaries.empty()) {
        std::puts("No backups found.");
        return;
    }
    std::printf("%-28s %-19s %-18s %-14s %-9s %s\n", "Name", "Last backup", "Phone", "Serial", "Encrypted",
                "Folder");
    for (const BackupSummary& summary : summaries) {
        std::printf("%-28s %-19s %-18s %-14s %-9s %s\n", summary.displayName.c_str(),
                    summary.lastBackupDate.c_str(), summary.phoneNumber.c_str(), summary.serialNumber.c_str(),
                    summary.encrypted ? "yes" : "no", summary.folderPath.c_str());
    }
}

} // namespace

int runList(const std::vector<std::string>& arguments)
{
    std::string error;
    const auto parsed = parseArguments(arguments, {{"--root", true}, {"--json", false}}, 0, error);
    if (!parsed) {
        std::fprintf(stderr, "lumidex-cli list: %s\n", error.c_str());
        return exitUsage;
    }
    BackupReaderFolders folders = BackupReaderFolders::forCurrentUser();
    if (const auto root = parsed->value("--root")) {
        folders.backupRoot = *root;
    }
    BackupReader reader(folders);
    std::vector<BackupSummary> summaries;
    reader.readBackupSummaries(summaries);

    if (!parsed->hasFlag("--json")) {
        printTable(summaries);
        return 0;
    }
    nlohmann::json list = nlohmann::json::array();
    for (const BackupSummary& summary : summaries) {
        list.push_back({{"folder", summary.folderPath},
                        {"displayName", summary.displayName},
                        {"lastBackupDate", summary.lastBackupDate},
                        {"phoneNumber", summary.phoneNumber},
                        {"serialNumber", summary.serialNumber},
                        {"encrypted", summary.encrypted}});
    }
    printJson(list);
    return 0;
}

} // namespace lumidex::cli
