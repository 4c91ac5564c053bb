// The password of an encrypted backup for scan and recover. `--password P` puts it on the command
// line, where other local users can read it (ps, /proc/PID/cmdline); `--password-stdin` takes
// the first line of standard input instead, and without either the password of an encrypted
// backup is asked for on the terminal, without echo, when standard input is one.
#pragma once

#include "cli/CommandLine.h"

#include <functional>
#include <optional>
#include <string>

namespace lumidex::cli {

// The options that give the password, for parseArguments.
inline const OptionSpec passwordOption {"--password", true};
inline const OptionSpec passwordStdinOption {"--password-stdin", false};

// Whether the arguments give the password in two ways at once.
bool conflictingPasswordOptions(const ParsedArguments& parsed);

// The password to scan with: --password's value, the first line of standard input (without its
// line break) for --password-stdin, the answer to a prompt on the terminal for an encrypted
// backup, or empty. Returns nothing, after a message on stderr, when standard input cannot be
// read, its line is overlong (more than 64 KiB) or `interrupted` answers true while waiting.
std::optional<std::string> backupPassword(const ParsedArguments& parsed, bool encrypted,
                                          const std::string& command,
                                          const std::function<bool()>& interrupted);

} // namespace lumidex::cli
