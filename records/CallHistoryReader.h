// The call-history reader: the calls of a backup's call-history database (table ZCALLRECORD, or
// the `call` table of iOS 7 and earlier where there is no ZCALLRECORD), named from its address
// book.
#pragma once

#include "records/Records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumidex {

// Replaces `calls` with the calls that have an address, names each from the address book
// (only addresses longer than four characters can match) and sorts them from the oldest to
// the newest. Dates are the machine's local time of each call; the direction is known where
// the database keeps it (ZORIGINATED, or the `call` table's flags).
// Returns 0; the open code of the call database (then `calls` keeps what it held, is still
// named and sorted, and no address book is read) or of the address book; 1006 when the address
// book's newer column layout failed. A failing call statement alone does not change the result:
// its rows delivered so far are kept. A stop or a reached read limit gives 2 or 1007, with the
// calls delivered before it.
// `callDatabaseResult`, when given, receives what went wrong with the call database itself (its
// open code, the failing statement's code, 2 or 1007; 0 when it was read whole), so that a
// database that is there but unreadable is never taken as read.
std::int32_t readCallHistory(const std::string& callDbPath, const std::string& addressBookPath,
                             std::vector<CallRecord>& calls, std::int32_t* callDatabaseResult = nullptr);

} // namespace lumidex
