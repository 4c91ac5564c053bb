// Reader of Manifest.db, the SQLite manifest of newer backups, and the choice between the two
// manifest formats of a backup folder. A damaged page must not cost the entries of every page
// after it: those entries name stored files that are still in the backup.
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/ResultCodes.h"
#include "records/BackupDatabase.h"
#include "store/Manifest.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

namespace lumidex {

namespace {

// Bounds the work of reading around damage: each round either reads rows or steps past at
// least one damaged row or page, so a manifest with damage everywhere still ends within a few
// seconds; real damage is a handful of pages.
constexpr int maximumSalvageRounds = 1000;

// Adds the entry of one row (fileID, domain, relativePath); a row without a proper file id
// names no stored file and is skipped.
void appendEntry(std::vector<ManifestEntry>& entries, const char* fileId, const char* domain,
                 const char* relativePath)
{
    if (!fileId) {
        return;
    }
    const std::string_view id(fileId);
    if (!isFileId(id)) {
        return;
    }
    // Each text made at its full length at once: this runs for every file of the backup.
    const std::string_view domainText = domain ? std::string_view(domain) : std::string_view();
    const std::string_view pathText = relativePath ? std::string_view(relativePath) : std::string_view();
    ManifestEntry& entry = entries.emplace_back();
    entry.fileId = id;
    entry.domainPath.reserve(domainText.size() + (relativePath ? 1 + pathText.size() : 0));
    entry.domainPath = domainText;
    if (relativePath) {
        entry.domainPath += '-';
        entry.domainPath += pathText;
    }
}

std::int64_t rowidOf(const char* text)
{
    return text ? std::strtoll(text, nullptr, 10) : 0;
}

// Reads the rows from rowid `from` on, in rowid order, into `entries`. Returns SQLite's result;
// `last` is the rowid of the last row read (unchanged when none was).
std::int32_t readRowsFrom(BackupDatabase& database, std::int64_t from, std::int64_t& last,
                          std::vector<ManifestEntry>& entries)
{
    const std::string statement =
        "SELECT rowid, fileID, domain, relativePath FROM Files WHERE rowid >= " + std::to_string(from) +
        " ORDER BY rowid;";
    return database.exec(statement, [&](int columnCount, char** values, char**) {
        if (columnCount >= 4) {
            last = rowidOf(values[0]);
            appendEntry(entries, values[1], values[2], values[3]);
        }
        return 0;
    });
}

// Whether the B-tree can be entered at rowid `from`; `next` is the first rowid there (none at
// the end of the table).
bool seekRowFrom(BackupDatabase& database, std::int64_t from, std::optional<std::int64_t>& next)
{
    next.reset();
    const std::string statement =
        "SELECT rowid FROM Files WHERE rowid >= " + std::to_string(from) + " ORDER BY rowid LIMIT 1;";
    return database.exec(statement, [&next](int columnCount, char** values, char**) {
        if (columnCount >= 1) {
            next = rowidOf(values[0]);
        }
        return 0;
    }) == 0;
}

// The smallest rowid above `failed` from which the table can be entered again and holds a row:
// the step doubles until a seek succeeds, then the gap is halved back to the edge of the pages
// that cannot be read. Nothing when no readable row follows.
std::optional<std::int64_t> readableRestartAfter(BackupDatabase& database, std::int64_t failed)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    std::int64_t bad = failed; // a seek here fails (or lies before the damage)
    std::int64_t good = largest;
    std::optional<std::int64_t> next;
    for (std::int64_t step = 1;; step = step > largest / 2 ? largest : step * 2) {
        const std::int64_t candidate = bad > largest - step ? largest : bad + step;
        if (seekRowFrom(database, candidate, next)) {
            good = candidate;
            break;
        }
        if (candidate == largest) {
            return std::nullopt;
        }
        bad = candidate;
    }
    while (good - bad > 1) {
        const std::int64_t middle = bad + (good - bad) / 2;
        if (seekRowFrom(database, middle, next)) {
            good = middle;
        } else {
            bad = middle;
        }
    }
    if (!seekRowFrom(database, good, next) || !next) {
        return std::nullopt;
    }
    return good;
}

// Reads every row that can be read, stepping over the rowids of pages that cannot. Rowids of
// real manifests count up from 1, so a search for readable rows starts at 0 when the damage
// comes before any row was read.
void salvageRows(BackupDatabase& database, std::vector<ManifestEntry>& entries)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    entries.clear();
    std::int64_t from = std::numeric_limits<std::int64_t>::min();
    bool anyRead = false;
    for (int round = 0; round < maximumSalvageRounds; ++round) {
        std::int64_t last = from;
        const std::size_t before = entries.size();
        if (readRowsFrom(database, from, last, entries) == 0) {
            return;
        }
        anyRead = anyRead || entries.size() > before || last != from;
        const std::int64_t failedAfter = anyRead ? last : std::max<std::int64_t>(from, 0);
        if (failedAfter == largest) {
            return;
        }
        // The row after `failedAfter` cannot be read: step past it alone when the table can be
        // entered there, else past the pages that cannot be read.
        std::optional<std::int64_t> next;
        if (seekRowFrom(database, failedAfter + 1, next)) {
            if (!next || *next == largest) {
                return;
            }
            from = *next + 1;
            anyRead = true;
            continue;
        }
        const auto restart = readableRestartAfter(database, failedAfter);
        if (!restart) {
            return;
        }
        from = *restart;
        anyRead = true;
    }
}

} // namespace

std::int32_t readManifestDatabase(const std::string& path, std::vector<ManifestEntry>& entries)
{
    entries.clear();
    BackupDatabase database;
    if (const std::int32_t opened = database.open(path); opened != 0) {
        return opened;
    }
    const std::int32_t queried = database.exec("select fileID,domain, relativePath from Files;",
                                               [&entries](int columnCount, char** values, char**) {
                                                   if (columnCount >= 3) {
                                                       appendEntry(entries, values[0], values[1], values[2]);
                                                   }
                                                   return 0;
                                               });
    const std::int32_t outcome = statementResult(queried);
    if (outcome == result::Success || endsReading(outcome)) {
        return outcome; // a stop or a reached limit ends the reading as it is
    }
    std::vector<ManifestEntry> salvaged;
    salvageRows(database, salvaged);
    if (salvaged.size() > entries.size()) {
        entries = std::move(salvaged);
    }
    return result::SqlFailed;
}

std::string hashedFilePath(std::string_view folder, std::string_view fileId, bool encrypted,
                           bool manifestDatabaseLayout)
{
    if (!encrypted && manifestDatabaseLayout) {
        return platform::joinPath(platform::joinPath(folder, fileId.substr(0, 2)), fileId);
    }
    return platform::joinPath(folder, fileId);
}

std::int32_t loadManifestFromFolder(const std::string& folder, LoadedManifest& manifest,
                                    const std::string& decryptedCopy)
{
    manifest.entries.clear();
    manifest.damaged = false;
    manifest.databaseLayout = platform::pathExists(platform::joinPath(folder, "Manifest.db"));
    if (manifest.databaseLayout) {
        const std::string fresh =
            decryptedCopy.empty() ? std::string() : platform::joinPath(decryptedCopy, "Manifest.db");
        const std::string left = platform::joinPath(folder, "Manifest.db-decypted");
        std::string database = platform::joinPath(folder, "Manifest.db");
        if (!fresh.empty() && platform::pathExists(fresh)) {
            database = fresh;
        } else if (platform::pathExists(left)) {
            database = left;
        }
        const std::int32_t read = readManifestDatabase(database, manifest.entries);
        // What a damaged or overlong manifest gave still names files that are in the backup.
        manifest.damaged =
            (read == result::SqlFailed || read == result::ReadLimitReached) && !manifest.entries.empty();
        return read;
    }
    const std::string mbdb = platform::joinPath(folder, "Manifest.mbdb");
    if (!platform::pathExists(mbdb)) {
        return result::Missing;
    }
    return readManifestMbdb(mbdb, manifest.entries, &manifest.damaged);
}

} // namespace lumidex
