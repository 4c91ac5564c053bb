// What the lumidex-cli tests share: running the built program with its own application-data,
// work and settings folders and a fixed time zone, and checks of its JSON and terminal output.
#pragma once

#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/TempFolder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex {

// The environment of a lumidex-cli run: application data, work and settings folders below
// `temp` (never the user's own) and TZ=UTC0.
inline std::map<std::string, std::string> cliEnvironment(const fixtures::TempFolder& temp)
{
    return {{"XDG_DATA_HOME", temp / "appdata"},
            {"XDG_CACHE_HOME", temp / "cache"},
            {"XDG_CONFIG_HOME", temp / "config"},
            {"TZ", "UTC0"}};
}

// Runs lumidex-cli in cliEnvironment().
inline fixtures::ProcessResult runCli(const fixtures::TempFolder& temp,
                                      const std::vector<std::string>& arguments,
                                      const std::function<void(int)>& whileRunning = {})
{
    return fixtures::runProcess(fixtures::builtProgram("lumidex-cli"), arguments, cliEnvironment(temp),
                                whileRunning);
}

// Runs lumidex-cli as runCli does, in `workFolder`, with its standard output going to
// `outputFile` (such as /dev/full) instead of the collected pipe when one is given.
inline fixtures::ProcessResult runCliIn(const fixtures::TempFolder& temp, const std::string& workFolder,
                                        const std::vector<std::string>& arguments,
                                        const std::string& outputFile = {})
{
    std::vector<std::string> shellArguments = {"-c",
                                               "cd \"$1\" || exit 127; output=$2; shift 2; if [ -n "
                                               "\"$output\" ]; then exec \"$@\" >\"$output\"; fi; "
                                               "exec \"$@\"",
                                               "sh",
                                               workFolder,
                                               outputFile,
                                               fixtures::builtProgram("lumidex-cli")};
    shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
    return fixtures::runProcess("/bin/sh", shellArguments, cliEnvironment(temp));
}

// The output as nlohmann prints the document it holds: --json output must come back unchanged
// (keys in byte order, two spaces a level, one line break at the end).
inline std::string reprinted(const std::string& output)
{
    return nlohmann::json::parse(output).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// The failure rows of a recover report that are not files the backup lacks: the demo backups
// hold conversations with such attachments, and a demo without its media lacks the recordings
// of its voicemails and memos, each a failure row of its own ("Not in the backup.").
inline std::vector<std::string> failuresBesideMissingAttachments(const nlohmann::json& report)
{
    std::vector<std::string> others;
    for (const nlohmann::json& row : report["rows"]) {
        const std::string path = row["path"];
        const bool missingRecording = path.ends_with(".amr") || path.ends_with(".m4a");
        if (row["status"] != "Success" &&
            ((path.find("/attachments/") == std::string::npos && !missingRecording) ||
             row["status"] != "Not in the backup.")) {
            others.push_back(path);
        }
    }
    return others;
}

// Whether the output holds nothing that a terminal would act on rather than show: no control
// character but the line feeds that end lines, no DEL, no C1 control (U+0080 to U+009F) and no
// bidirectional formatting mark.
inline bool safeForTerminal(std::string_view output)
{
    static const std::vector<std::string_view> marks = {
        "\xD8\x9C",     "\xE2\x80\x8E", "\xE2\x80\x8F", "\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC",
        "\xE2\x80\xAD", "\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9"};
    for (std::size_t index = 0; index < output.size(); ++index) {
        const auto byte = static_cast<unsigned char>(output[index]);
        const auto next = index + 1 < output.size() ? static_cast<unsigned char>(output[index + 1]) : 0;
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F)) {
            return false;
        }
    }
    return std::none_of(marks.begin(), marks.end(),
                        [&](std::string_view mark) { return output.find(mark) != std::string_view::npos; });
}

inline std::set<std::string> keysOf(const nlohmann::json& object)
{
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        keys.insert(key);
    }
    return keys;
}

} // namespace lumidex
