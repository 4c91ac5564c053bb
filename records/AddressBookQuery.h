// Reading the address book's full-text table, shared by the contacts reader and the name
// matching of messages and calls.
#pragma once

#include "records/BackupDatabase.h"
#include "records/Records.h"

#include <cstdint>
#include <vector>

namespace lumidex {

// Runs the newer column layout's statement on the open address book and, only when it fails,
// the older layout's statement on the same connection. Appends every row whose phone text is
// not empty, `name` being the first name directly followed by the last name (no default).
// Returns 0 when either statement ran to its end, 1006 when both failed; a stop or a reached
// read limit gives 2 or 1007 (and the older statement is not tried after one). Rows delivered
// before a statement failed are kept.
std::int32_t queryAddressBook(BackupDatabase& database, std::vector<ContactRecord>& contacts);

} // namespace lumidex
