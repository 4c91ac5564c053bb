// Safari's history as older iOS kept it: the property list History.plist, whose root dictionary
// holds the array WebHistoryDates, one dictionary per visited address (the address under the
// empty key, "title", "lastVisitedDate" as text holding seconds since 2001, "visitCount").
#pragma once

#include "records/CategoryRecords.h"

#include <plist/plist.h>

#include <cstdint>
#include <vector>

namespace lumidex {

// Replaces `history` with the entries of a parsed History.plist that have an address, in the
// list's order (the latest visited first, as Safari writes it). The caller parses the file with
// the guards for untrusted lists (store/PropertyListFile.h); entries of another shape or type are
// passed over. Each entry counts as one row of the calling thread's read scope. Returns 0;
// result::Missing when the root is null or holds no WebHistoryDates array; result::Stopped or
// result::ReadLimitReached from the read scope, with the entries read before kept.
std::int32_t readOldSafariHistory(plist_t root, std::vector<SafariHistoryRecord>& history);

} // namespace lumidex
