// What the lumidex-cli tests share: running the built program with its own application-data
// folder and a fixed time zone, and checks of its JSON output.
#pragma once

#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/TempFolder.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace lumidex {

// Runs lumidex-cli with application data below `temp` and TZ=UTC0.
inline fixtures::ProcessResult runCli(const fixtures::TempFolder& temp,
                                      const std::vector<std::string>& arguments,
                                      const std::function<void(int)>& whileRunning = {})
{
    return fixtures::runProcess(fixtures::builtProgram("lumidex-cli"), arguments,
                                {{"XDG_DATA_HOME", temp / "appdata"}, {"TZ", "UTC0"}}, whileRunning);
}

// The output as nlohmann prints the document it holds: --json output must come back unchanged
// (keys in byte order, two spaces a level, one line break at the end).
inline std::string reprinted(const std::string& output)
{
    return nlohmann::json::parse(output).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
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
