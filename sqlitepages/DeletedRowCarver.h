// Finds the rows that a database file still holds after they were deleted: in free-list pages,
// in free blocks and the unallocated gap of table pages, and in older frames of its write-ahead
// log ("<db>-wal" beside it). Live rows are never returned: intact cells of pages in use are
// not read, and a log row counts only when no newest page image holds it.
#pragma once

#include "sqlitepages/PageCarver.h"
#include "sqlitepages/RecordFormat.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumidex::sqlitepages {

// The most rows one database gives, so that a hostile file cannot fill the memory.
constexpr std::size_t mostCarvedRows = 200000;

// Carves the rows of `tables` from the database at `databasePath`, which is opened without
// following a link and read page by page in large sequential blocks. Appends each row once, in
// file order. Returns 0 (also for a file that is no SQLite database: no rows), or the system's
// error code when the file cannot be opened or read; rows carved before a read error stay.
// `stopRequested`, when given, is asked between blocks: a true answer ends the carving with
// result::Stopped, the rows found so far kept.
std::int32_t carveDeletedRows(const std::string& databasePath, const std::vector<TableShape>& tables,
                              std::vector<CarvedRow>& rows, const std::function<bool()>& stopRequested = {});

} // namespace lumidex::sqlitepages
