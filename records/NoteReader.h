// The note readers: the older notes database (ZNOTE with ZNOTEBODY) and the newer note store
// (ZICCLOUDSYNCINGOBJECT). The data source reads the newer store only when the older one gave
// no note.
#pragma once

#include "records/Records.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex {

// Older store. Replaces `notes` with the notes that have a title or a body, cleaned of HTML
// remnants, newest first; creation dates in local time.
// Returns 0; the open code; or 1006 when the statement failed (2 when a stop ended it, 1007 when
// it reached a read limit): `notes` then takes the notes delivered before the failure, and
// stays as it was when there were none.
std::int32_t readNotes(const std::string& notesDbPath, std::vector<NoteRecord>& notes);

// What a password-protected note of the newer store shows as its body: its stored body is
// encrypted and never read.
inline constexpr std::string_view lockedNoteBody = "[Locked note]";

// Newer store, the same way. The statement is built from the columns the store has (see
// NoteStoreStatement.h): the creation date of each iOS version, in local time; the full text
// where it can be read, else the snippet; the lock; deleted notes marked. Whatever `notes`
// holds at the end is sorted newest first, also after a failure.
std::int32_t readNoteStore(const std::string& noteStorePath, std::vector<NoteRecord>& notes);

} // namespace lumidex
