// JSON on standard output for --json. Texts from backups may hold bytes that are not UTF-8;
// they are written with U+FFFD in their place rather than failing the whole output.
#pragma once

#include <nlohmann/json.hpp>

namespace lumidex::cli {

void printJson(const nlohmann::json& value);

} // namespace lumidex::cli
