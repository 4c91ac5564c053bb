/*
 * Implements the option parser in one pass. An argument starting with "--" is matched by its part
 * before "=" against the specs, and every other argument becomes a positional in order. The count
 * and emptiness of the positionals are checked only after the whole list is read.
 */
#include "cli/CommandLine.h"

#include <algorithm>

namespace lumidex::cli {

bool ParsedArguments::hasFlag(const std::string& name) const
{
    // Repeated flags are all kept, so this only asks whether the name appears at least once.
    return std::find(flags.begin(), flags.end(), name) != flags.end();
}

std::optional<std::string> ParsedArguments::value(const std::string& name) const
{
    const auto found = values.find(name);
    if (found == values.end() || found->second.empty()) {
        return std::nullopt;
    }
    // The last value wins: "--out a --out b" gives "b".
    return found->second.back();
}

std::optional<ParsedArguments> parseArguments(const std::vector<std::string>& arguments,
                                              const std::vector<OptionSpec>& options,
                                              const std::vector<std::string>& positionalNames,
                                              std::string& error)
{
    ParsedArguments parsed;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        // A single dash is not an option here, so "-x" is taken as a positional.
        if (!argument.starts_with("--")) {
            parsed.positionals.push_back(argument);
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const auto option = std::find_if(options.begin(), options.end(),
                                         [&](const OptionSpec& option) { return option.name == name; });
        // Matching is exact on the part before "=", so a prefix such as "--js" for "--json" is
        // unknown.
        if (option == options.end()) {
            error = "unknown option " + name;
            return std::nullopt;
        }
        if (!option->takesValue) {
            if (equals != std::string::npos) {
                error = name + " takes no value";
                return std::nullopt;
            }
            parsed.flags.push_back(name);
        } else if (equals == std::string::npos && index + 1 >= arguments.size()) {
            error = name + " needs a value";
            return std::nullopt;
        } else {
            // "--out=x" takes "x". "--out x" takes the next argument and skips over it, even if
            // that argument starts with "--".
            std::string value =
                equals != std::string::npos ? argument.substr(equals + 1) : arguments[++index];
            // "--out=" or a following "" both end here, like an empty positional.
            if (value.empty()) {
                error = "the value of " + name + " is empty";
                return std::nullopt;
            }
            parsed.values[name].push_back(std::move(value));
        }
    }
    // Checked before the missing names, so extra positionals report "too many" even when some are
    // empty.
    if (parsed.positionals.size() > positionalNames.size()) {
        error = "too many arguments";
        return std::nullopt;
    }
    for (std::size_t index = 0; index < positionalNames.size(); ++index) {
        if (index >= parsed.positionals.size()) {
            error = "missing " + positionalNames[index];
            return std::nullopt;
        }
        // An empty string given as a positional is refused rather than read as the current folder.
        if (parsed.positionals[index].empty()) {
            error = positionalNames[index] + " is empty";
            return std::nullopt;
        }
    }
    return parsed;
}

} // namespace lumidex::cli
