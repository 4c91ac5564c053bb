// Reading the regular files of a Manifest.db.
#include "tools/decrypt/ManifestEntries.h"

#include <sqlite3.h>

#include <memory>

namespace lumidex::decrypt {

namespace {

// The kinds of a Files row.
constexpr sqlite3_int64 regularFile = 1;
constexpr sqlite3_int64 folder = 2;
constexpr sqlite3_int64 link = 4;

} // namespace

std::string readDatabaseEntries(const std::string& databasePath, const EntryVisitor& visit)
{
    sqlite3* opened = nullptr;
    // The program's own copy in its output folder, opened by path: a URI would misread a folder
    // name with "?" or "#" in it.
    const int status = sqlite3_open_v2(databasePath.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> database(opened, sqlite3_close);
    if (status != SQLITE_OK) {
        return "Manifest.db cannot be opened";
    }
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(database.get(), "SELECT fileID, file, flags FROM Files", -1, &prepared, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(prepared);
        return std::string("Manifest.db is not a backup manifest: ") + sqlite3_errmsg(database.get());
    }
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(prepared, sqlite3_finalize);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement.get(), 1));
        const int blobLength = sqlite3_column_bytes(statement.get(), 1);
        ManifestEntry entry = parseArchivedFile(std::string_view(blob ? blob : "", blob ? blobLength : 0));
        const auto* fileId = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
        entry.fileId = fileId ? fileId : "";
        const bool numbered = sqlite3_column_type(statement.get(), 2) == SQLITE_INTEGER;
        const sqlite3_int64 flags = sqlite3_column_int64(statement.get(), 2);
        if (!numbered || flags != regularFile) {
            if (numbered && (flags == folder || flags == link) && entry.encryptionKey.empty()) {
                continue;
            }
            entry.otherKind = numbered ? "flags " + std::to_string(flags) : "no flags";
        }
        if (!visit(std::move(entry))) {
            return {};
        }
    }
    if (step != SQLITE_DONE) {
        return std::string("Manifest.db cannot be read: ") + sqlite3_errmsg(database.get());
    }
    return {};
}

} // namespace lumidex::decrypt
