// Structure-aware mutations of SQLite database files, for the record-reader fuzz targets and the
// whole-backup driver. Random bytes rarely make a file that SQLite still opens, so these change
// a database the way damage and hostile writers do: bytes flipped inside a page, the file cut
// short, record fields (payload lengths, serial types) made huge or invalid, records duplicated
// in their page, hostile values written into columns through SQL (text in integer columns, huge
// and negative numbers, dates far outside the calendar, invalid UTF-8), rows duplicated or
// deleted, and the schema changed (a view in place of a table, columns dropped, renamed or
// swapped, a table reading another table's pages).
#pragma once

#include "tools/fuzz/RandomChoice.h"

#include <cstddef>
#include <string>

namespace lumidex::fuzz {

// Applies one randomly chosen mutation to `database` (the bytes of an SQLite 3 file) whose result
// is at most `maximumSize` bytes long. Returns the mutation's name, or nullptr when none could be
// applied (for example to bytes that are no database at all); the bytes are then unchanged.
// The same bytes and the same random state give the same result. `knownFaults` adds the
// mutations that reach faults known to stop every run (a view with endless rows, a view with a
// value of hundreds of megabytes): off while those are being mended, on to check the mends.
const char* mutateDatabase(std::string& database, Random& random, std::size_t maximumSize,
                           bool knownFaults = false);

} // namespace lumidex::fuzz
