// The JSON form of a scan's results for `lumidex-cli scan --json` (and the recover command).
#pragma once

#include "store/ScanResults.h"

#include <nlohmann/json.hpp>

namespace lumidex::cli {

// {"Camera Roll": [...], ..., "WhatsApp Attachments": [...]} with every category in its list
// order: media {"name", "size", "path"} (app files add "appName"), conversations with their
// messages, contacts, calls and notes with their fields.
nlohmann::json categoriesJson(const ScanResults& results);

} // namespace lumidex::cli
