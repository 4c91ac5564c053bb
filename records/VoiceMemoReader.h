// The Voice Memos reader: the recordings of CloudRecordings.db (table ZCLOUDRECORDING, iOS 14
// and later) or of the older Recordings.db (ZRECORDING), each with the name of its audio file
// relative to the database's folder. The table and its columns are taken as the store has them.
#pragma once

#include "records/CategoryRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex {

// Replaces `memos` with the recordings that have a file or a title, oldest first (by ZDATE).
// The title is ZENCRYPTEDTITLE where it holds text (plain, despite its name), else ZCUSTOMLABEL;
// the length ZDURATION, else ZLOCALDURATION. A memo with ZEVICTIONDATE set is in "Recently
// Deleted" (isDeleted 1, DeletedSource::RecentlyDeleted). Its fileName is safeRecordingPath of
// ZPATH. Returns 0; the open code of the database (a missing file: SQLITE_CANTOPEN);
// result::SqlFailed when neither table is there (also for a file that is no database) or the
// statement fails, with the rows read before kept; result::Stopped or result::ReadLimitReached
// from the calling thread's read scope, likewise.
std::int32_t readVoiceMemos(const std::string& path, std::vector<VoiceMemoRecord>& memos);

// A stored ZPATH as a path relative to the recordings folder, or empty when it cannot be one.
// A relative path stays as it is; an absolute path or file URL is taken from below its last
// "Recordings" folder ("/var/mobile/Media/Recordings/x.m4a" gives "x.m4a") and refused when it
// has none. Empty too for "." and ".." parts, backslashes, control characters, and paths longer
// than 1024 bytes; doubled slashes are read as one.
std::string safeRecordingPath(std::string_view stored);

} // namespace lumidex
