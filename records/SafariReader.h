// The Safari readers: the visited addresses of History.db (history_items with their
// history_visits) and the bookmarks and Reading List of Bookmarks.db (the `bookmarks` tree). The
// older History.plist is read by records/SafariHistoryList.h.
#pragma once

#include "records/CategoryRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumidex {

// Replaces `history` with one record per history item that has an address, the latest visited
// first. The title is that of the item's latest visit that had one; the last visit the latest
// visit_time (seconds since 2001); the count visit_count, or the number of visits where the item
// keeps none. Without history_visits the items come without titles and dates. Returns 0; the open
// code of the database (a missing file: SQLITE_CANTOPEN); result::SqlFailed when history_items
// or its url column is missing (also for a file that is no database) or the statement fails, with
// the rows read before kept; result::Stopped or result::ReadLimitReached from the calling thread's
// read scope, likewise.
std::int32_t readSafariHistory(const std::string& path, std::vector<SafariHistoryRecord>& history);

// Replaces `bookmarks` with the bookmarks (rows of type 0, or without a type, that have an
// address) in their folders' order, each with the titles of the folders above it. The top folder
// (the row without a parent) is no part of the path; a bookmark below the folder titled
// "com.apple.ReadingList" is a page of the Reading List, and that folder is no part of its path.
// A bookmark hidden itself (hidden 1) is left out; one deleted and waiting to be synced away
// (deleted 1, itself or a folder above it) is deleted (isDeleted 1, DeletedSource::Trash).
// Folders are followed up at most 64 levels, and a loop of parents ends where it closes. Returns
// as readSafariHistory does, result::SqlFailed when the table or one of id, title and url is missing.
std::int32_t readSafariBookmarks(const std::string& path, std::vector<SafariBookmarkRecord>& bookmarks);

} // namespace lumidex
