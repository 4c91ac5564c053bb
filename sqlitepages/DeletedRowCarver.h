// Finds the rows that a database file still holds after they were deleted: in free-list pages,
// in free blocks and the unallocated gap of table pages, and in older frames of its write-ahead
// log ("<db>-wal" beside it). Live rows are never returned: intact cells of the pages the
// database uses now (the log's newest committed images over the file's pages) are not read, and
// a row whose body one of them holds counts as moved, not deleted.
#pragma once

#include "sqlitepages/CarvingBudget.h"
#include "sqlitepages/PageCarver.h"
#include "sqlitepages/RecordFormat.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumidex::sqlitepages {

// Carves the rows of `tables` from the database at `databasePath`, which is opened without
// following a link and read page by page in large sequential blocks. Appends each row once, in
// file order (the log's rows after the file's). Returns:
// - 0, also for a file that is no SQLite database (no rows);
// - the system's error code when the file cannot be opened or read; no rows then, as after a
//   stop (see below), since the pages not read may hold the live copies of rows found before;
// - result::ReadLimitReached when the database passed one of `limits` (too many rows, too much
//   memory, too many overflow pages read): the rows found before stay;
// - result::Stopped when `stopRequested`, which is asked every few pages, cells and overflow
//   pages, answered true. No rows are given then: without the rest of the file a deleted row
//   cannot be told from a live one that was moved.
// `work`, when given, receives what the carving did.
std::int32_t carveDeletedRows(const std::string& databasePath, const std::vector<TableShape>& tables,
                              std::vector<CarvedRow>& rows, const std::function<bool()>& stopRequested,
                              const CarvingLimits& limits, CarvingWork* work = nullptr);

// The same with the default limits.
std::int32_t carveDeletedRows(const std::string& databasePath, const std::vector<TableShape>& tables,
                              std::vector<CarvedRow>& rows, const std::function<bool()>& stopRequested = {});

} // namespace lumidex::sqlitepages
