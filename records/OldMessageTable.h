// The messages database of iOS 5 and earlier: one message table keyed by the other party's
// address, without the handle and chat tables of later versions. SMS rows keep their party in
// `address`, their direction in `flags` and their date in Unix seconds; the iMessage rows that
// iOS 5 added (is_madrid = 1) keep them in madrid_handle, madrid_flags and Apple seconds.
#pragma once

#include "records/BackupDatabase.h"
#include "records/Records.h"

#include <cstdint>
#include <vector>

namespace lumidex {

// Whether the open database has that layout: a message table with `address` and `flags`, and no
// handle table.
bool hasAddressMessageTable(BackupDatabase& database);

// Appends its messages with text: `handle` is the address as stored (madrid_handle for an
// iMessage row without one), `handleId` one key per distinct address, from 1 in the order of the
// addresses' bytes; isFromMe from bit 0 of flags for SMS and from bit 0x8000 of madrid_flags for
// iMessage; dateText the local date text. A message without text takes the text/plain parts of
// msg_pieces (an MMS), in part order. Returns 0 or what exec gave (1006, a stop, a read limit);
// the rows delivered before a failure are kept.
std::int32_t readAddressMessages(BackupDatabase& database, std::vector<MessageRecord>& messages);

} // namespace lumidex
