// How many messages sms.db has lost for good. SQLite gives every new message the next ROWID (the
// message table is AUTOINCREMENT), so a ROWID below the highest one ever given that no row holds
// is a message that was deleted. Some of those the readers still recover from freed pages; the
// rest are what the person should know is gone.
#pragma once

#include "records/Records.h"

#include <cstdint>
#include <string>

namespace lumidex {

struct MessageRowIdGaps
{
    std::int64_t highest =
        0; // the highest ROWID given: the largest live one, or sqlite_sequence's when higher
    std::int64_t missing = 0; // the ROWIDs from 1 to `highest` that no row of message holds
};

// Reads the gaps of the message table of the database at `path` (opened as BackupDatabase opens
// it). Returns 0, or the open code or exec's result of the count, with `gaps` then zero; a
// database without sqlite_sequence counts up to its largest live ROWID. ROWIDs below 1 count
// for nothing.
std::int32_t readMessageRowIdGaps(const std::string& path, MessageRowIdGaps& gaps);

// The messages the table has lost, and how many of them were found again.
struct DeletedMessageCount
{
    std::int64_t deleted = 0;   // the gaps
    std::int64_t recovered = 0; // of those, the ones found again; never more than `deleted`
    std::int64_t unrecovered() const { return deleted - recovered; }
};

// `gaps.missing`, and how many of them the deleted messages in `conversations` that were found
// outside the table fill (every source but "Recently Deleted", whose rows are still in it): each
// distinct ROWID from 1 to `gaps.highest` that no live message holds once, and each message whose
// ROWID was lost with the start of its cell (rowId 0) as one more; at most `gaps.missing`.
DeletedMessageCount countDeletedMessages(const MessageRowIdGaps& gaps, const ConversationMap& conversations);

} // namespace lumidex
