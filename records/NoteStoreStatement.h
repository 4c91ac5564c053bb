// The statement that reads the note store (NoteStore.sqlite). Its layout changed with the iOS
// versions: the note's creation date moved from ZCREATIONDATE (iOS 9 and 10) to ZCREATIONDATE1
// (iOS 11 to 14) and ZCREATIONDATE3 (iOS 15 and later), the password and deletion marks came
// and went, and the full text lives in ZICNOTEDATA. The statement is built from the columns the
// store has.
#pragma once

#include "records/BackupDatabase.h"

#include <string>

namespace lumidex {

// What the note-store reader runs, and how to read its rows.
struct NoteStoreStatement
{
    std::string text;
    // False: statements::noteStore as it stands (title, snippet, UTC date text, ordering date).
    // True: title, snippet, UTC creation date text, hex(ZDATA) of the full text (NULL for a
    // locked note, a missing body, a body that is no blob, or one beyond noteBodyStoredLimit),
    // the locked mark, the deleted mark, whether the row points to note data, and the name of
    // the note's folder (NULL when the store keeps no folder names).
    bool extended = false;
};

// The longest stored body that is inflated; a longer one keeps the snippet. Its hex digits stay
// well below the longest value that a statement may hand over (ReadLimits::valueBytes), and
// typeof() and length() read only the row's header, so a huge body never ends the reading.
constexpr long long noteBodyStoredLimit = 16ll << 20;

// The extended statement when ZICCLOUDSYNCINGOBJECT has ZTITLE1 and ZSNIPPET. Its creation date
// is the first of ZCREATIONDATE3, ZCREATIONDATE1 and ZCREATIONDATE that the store has and the
// row sets; the marks and the body come from the columns present, and are 0 or NULL without
// them. A note is deleted when ZMARKEDFORDELETION = 1 or its folder is the trash: ZFOLDERTYPE =
// 1, the title "Recently Deleted" or an identifier starting with "TrashFolder". The folder is
// the note's ZFOLDER (iOS 11 and later) or, in iOS 9 and 10, the one the folder-note join table
// pairs it with (found through the ICFolder and ICNote entity numbers of Z_PRIMARYKEY).
// Otherwise (no such table or columns, or the column list could not be read)
// statements::noteStore, so that running it reports the failure, a stop or a read limit as it
// always did.
NoteStoreStatement noteStoreStatement(BackupDatabase& database);

} // namespace lumidex
