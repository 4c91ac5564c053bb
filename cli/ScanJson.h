// The JSON form of a scan's results for `lumidex-cli scan --json`, streamed.
#pragma once

#include "cli/JsonWriter.h"
#include "store/ScanResults.h"

namespace lumidex::cli {

// Writes {"App Photos": [...], ..., "WhatsApp Attachments": [...]} with every category in its
// list order: media {"name", "size", "path"} (app files add "appName"), conversations with
// their messages (each with its "attachments"), contacts, calls, notes, voicemails, reminders,
// calendar events and voice memos with their fields, Safari as {"bookmarks", "history"}, and app
// documents as app files. Dates are text, numbers numbers, and a deleted record says where it
// was found ("deletedSource"). Each object's keys come in byte order, as nlohmann's object map
// ordered them.
void writeCategories(JsonWriter& json, const ScanResults& results);

} // namespace lumidex::cli
