// lumidex-cli list [--root DIR] [--json]: the backups of the backup root, newest first.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "cli/TerminalText.h"
#include "store/BackupReader.h"

#include <algorithm>
#include <cstdio>

namespace lumidex::cli {

namespace {

// The text, made safe for a terminal, followed by blanks up to `width` characters (not bytes,
// so names with accents or curly quotes line up too).
std::string padded(std::string_view raw, std::size_t width)
{
    const std::string text = terminalText(raw);
    const auto characters = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }));
    return characters >= width ? text + " " : text + std::string(width - characters, ' ');
}

void printTable(const std::vector<BackupSummary>& summaries)
{
    if (summaries.empty()) {
        std::puts("No backups found.");
        return;
    }
    std::printf("%s%s%s%s%s%s\n", padded("Name", 29).c_str(), padded("Last backup", 20).c_str(),
                padded("Phone", 19).c_str(), padded("Serial", 15).c_str(), padded("Encrypted", 10).c_str(),
                "Folder");
    for (const BackupSummary& summary : summaries) {
        std::printf("%s%s%s%s%s%s\n", padded(summary.displayName, 29).c_str(),
                    padded(summary.lastBackupDate, 20).c_str(), padded(summary.phoneNumber, 19).c_str(),
                    padded(summary.serialNumber, 15).c_str(),
                    padded(summary.encrypted ? "yes" : "no", 10).c_str(),
                    terminalText(summary.folderPath).c_str());
    }
}

} // namespace

int runList(const std::vector<std::string>& arguments)
{
    std::string error;
    const auto parsed = parseArguments(arguments, {{"--root", true}, {"--json", false}}, {}, error);
    if (!parsed) {
        std::fprintf(stderr, "lumidex-cli list: %s\n", terminalText(error).c_str());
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
    JsonWriter json(stdout);
    json.beginArray();
    for (const BackupSummary& summary : summaries) {
        json.beginObject();
        json.key("displayName").string(summary.displayName);
        json.key("encrypted").boolean(summary.encrypted);
        json.key("folder").string(summary.folderPath);
        json.key("lastBackupDate").string(summary.lastBackupDate);
        json.key("phoneNumber").string(summary.phoneNumber);
        json.key("serialNumber").string(summary.serialNumber);
        json.endObject();
    }
    json.endArray();
    json.finish();
    return 0;
}

} // namespace lumidex::cli
