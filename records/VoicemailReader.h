// The voicemail reader: the voicemails of voicemail.db (table `voicemail`), with the name of each
// one's audio file. The columns are taken as the table has them: a missing one leaves its field
// empty.
#pragma once

#include "records/CategoryRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumidex {

// Replaces `voicemails` with every row of the voicemail table, oldest first (by `date`, Unix
// seconds, then ROWID). A voicemail is deleted (isDeleted 1, DeletedSource::Trash) when its
// trashed_date (seconds since 2001) is set and not 0, or when its flags carry the deleted mark
// (bit 3: 75 for a deleted voicemail where a heard one has 67). Returns 0; the open code of the
// database (a missing file: SQLITE_CANTOPEN); result::SqlFailed when there is no voicemail table
// (also for a file that is no database) or its statement fails, with the rows read before kept;
// result::Stopped or result::ReadLimitReached from the calling thread's read scope, likewise.
std::int32_t readVoicemails(const std::string& path, std::vector<VoicemailRecord>& voicemails);

} // namespace lumidex
