// lumidex-cli: the command-line front end of Lumidex, over the same backup reader, manifests
// and data sources as the window.
#include "cli/Commands.h"
#include "cli/TerminalText.h"
#include "platform/SecretMemory.h"
#include "store/ItemKind.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* usageText =
    "usage: lumidex-cli COMMAND [OPTIONS]\n"
    "       lumidex-cli --version | --help\n"
    "\n"
    "commands:\n"
    "  list [--root DIR] [--json]       the backups of the backup root (or of DIR), newest first\n"
    "  manifest BACKUP_DIR [--json]     the manifest entries of one backup folder\n"
    "  devices [--json]                 the devices connected over USB\n"
    "  scan BACKUP_DIR [--password P | --password-stdin] [--json]\n"
    "                                   scan one backup folder and list what each category holds\n"
    "  scan --device [UDID] [--password P | --password-stdin] [--json]\n"
    "                                   back the connected device up into a temporary folder and scan it\n"
    "  recover BACKUP_DIR OUT_DIR [--password P | --password-stdin] [--only CATEGORY]... [--deleted-only]\n"
    "          [--heic-to-jpeg] [--json]\n"
    "                                   recover every item (or those of the named categories); with\n"
    "                                   --heic-to-jpeg, a JPEG beside every HEIC photo too\n"
    "  recover --device [UDID] OUT_DIR [...]\n"
    "                                   the same from a fresh backup of the connected device\n"
    "\n"
    "--password P puts the password where other local users can read it; --password-stdin reads it\n"
    "from the first line of standard input, and without either it is asked for on a terminal. For a\n"
    "device whose backups are encrypted it is the backup password: encryption is turned off for the\n"
    "backup and on again after it.\n"
    "\n"
    "--json prints one JSON document on standard output instead of text. Progress goes to standard\n"
    "error when it is a terminal. Exit status: 0 done, 1 failed, 2 wrong arguments, 130 interrupted.\n";

// The usage text and the category names that --only takes, one per line (the shell completion
// reads them from here).
void printUsage(std::FILE* stream)
{
    std::fputs(usageText, stream);
    std::fputs("\ncategories for --only:\n", stream);
    for (const lumidex::ItemKind kind : lumidex::allItemKinds) {
        const std::string_view name = lumidex::itemKindName(kind);
        std::fprintf(stream, "  %.*s\n", static_cast<int>(name.size()), name.data());
    }
}

// Overwrites the value of --password in the process's own argument list, which other local
// users can read in /proc while the program runs; the arguments were copied before.
void hidePasswordArgument(int argc, char** argv)
{
    for (int index = 2; index + 1 < argc; ++index) {
        if (std::string_view(argv[index]) == "--password") {
            std::memset(argv[index + 1], 'x', std::strlen(argv[index + 1]));
            ++index;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printUsage(stderr);
        return lumidex::cli::exitUsage;
    }
    const std::string_view command = argv[1];
    if (command == "--version") {
        std::printf("lumidex-cli %s\n", LUMIDEX_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // scan and recover may hold a backup password for the whole run; a crash must not leave it
    // in a core file.
    if ((command == "scan" || command == "recover") && !lumidex::platform::disableCoreDumps()) {
        std::fputs("lumidex-cli: core dumps cannot be switched off\n", stderr);
        return 1;
    }
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    hidePasswordArgument(argc, argv);
    int status = lumidex::cli::exitUsage;
    if (command == "devices") {
        status = lumidex::cli::runDevices(arguments);
    } else if (command == "list") {
        status = lumidex::cli::runList(arguments);
    } else if (command == "manifest") {
        status = lumidex::cli::runManifest(arguments);
    } else if (command == "scan") {
        status = lumidex::cli::runScan(arguments);
    } else if (command == "recover") {
        status = lumidex::cli::runRecover(arguments);
    } else if (command == "--help" || command == "-h" || command == "help") {
        printUsage(stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    } else {
        std::fprintf(stderr, "lumidex-cli: unknown command %s\n",
                     lumidex::cli::terminalText(command).c_str());
    }
    if (status == lumidex::cli::exitUsage) {
        printUsage(stderr);
    }
    // Output cut short (a full disk, a closed file) must not end in a success.
    const bool flushed = std::fflush(stdout) == 0;
    if (!flushed || std::ferror(stdout)) {
        std::fprintf(stderr, "lumidex-cli: the output could not be written in full%s%s\n",
                     flushed ? "" : ": ", flushed ? "" : std::strerror(errno));
        return status == 0 ? 1 : status;
    }
    return status;
}
