/*
 * Decides whether the first positional is a backup folder or a device UDID by looking for --device
 * anywhere in the arguments. It then parses once with that name put first. With --device, a failed
 * parse is retried without the UDID name.
 */
#include "cli/BackupChoice.h"

#include <algorithm>

namespace lumidex::cli {

std::optional<BackupChoice> parseBackupChoice(const std::vector<std::string>& arguments,
                                              std::vector<OptionSpec> options,
                                              const std::vector<std::string>& restNames, std::string& error)
{
    BackupChoice choice;
    choice.device = std::find(arguments.begin(), arguments.end(), "--device") != arguments.end();
    std::vector<std::string> names = restNames;
    names.insert(names.begin(), choice.device ? "UDID" : "BACKUP_DIR");
    if (choice.device) {
        options.push_back({"--device", false});
    }
    auto parsed = parseArguments(arguments, options, names, error);
    // Example: "--device" alone gives no positional, so the first parse fails with "missing UDID".
    // The retry with restNames alone succeeds and leaves folderOrUdid empty.
    if (!parsed && choice.device) {
        // The UDID is optional: the first device the multiplexer lists is then taken.
        std::string withoutUdid;
        parsed = parseArguments(arguments, options, restNames, withoutUdid);
        if (!parsed) {
            // Here `error` still holds the first parse's message, which names the UDID, not the
            // retry's.
            return std::nullopt;
        }
        // The first attempt's message no longer applies once the retry succeeds.
        error.clear();
        choice.parsed = std::move(*parsed);
        choice.rest = choice.parsed.positionals;
        return choice;
    }
    if (!parsed) {
        return std::nullopt;
    }
    choice.parsed = std::move(*parsed);
    choice.folderOrUdid = choice.parsed.positionals.front();
    choice.rest.assign(choice.parsed.positionals.begin() + 1, choice.parsed.positionals.end());
    return choice;
}

} // namespace lumidex::cli
