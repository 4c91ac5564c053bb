// A small parser for the options of one lumidex-cli subcommand: "--name", "--name VALUE" or
// "--name=VALUE", and a fixed list of positional arguments.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumidex::cli {

struct OptionSpec
{
    std::string name; // with the leading "--"
    bool takesValue = false;
};

struct ParsedArguments
{
    std::vector<std::string> positionals;
    std::map<std::string, std::vector<std::string>> values; // every value of a valued option, in order
    std::vector<std::string> flags;

    bool hasFlag(const std::string& name) const;
    // The last value given for an option, if any.
    std::optional<std::string> value(const std::string& name) const;
};

// Parses `arguments` against the options and the positionals named in `positionalNames` (as the
// usage text names them, "BACKUP_DIR"). Returns nothing (and a reason in `error`) on an unknown
// option, a missing value, a number of positionals other than the names', or an empty
// positional or option value: an empty folder would otherwise mean the current one.
std::optional<ParsedArguments> parseArguments(const std::vector<std::string>& arguments,
                                              const std::vector<OptionSpec>& options,
                                              const std::vector<std::string>& positionalNames,
                                              std::string& error);

} // namespace lumidex::cli
