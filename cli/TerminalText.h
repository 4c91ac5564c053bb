// Texts for the human-readable lines of lumidex-cli. Names, paths and folders come from a backup
// or the command line and may carry terminal escapes, line breaks or bidirectional overrides
// that would clear the screen, forge a line or show a name reversed; each such character is
// shown as "?", and bytes that are not UTF-8 as U+FFFD. The JSON output keeps the exact text.
#pragma once

#include "platform/Text.h"

#include <string>
#include <string_view>

namespace lumidex::cli {

inline std::string terminalText(std::string_view text)
{
    return platform::replaceControlCharacters(text, "?");
}

} // namespace lumidex::cli
