// Deleted messages, calls, notes and WhatsApp messages that a database file still holds in its
// freed space or in older frames of its write-ahead log (sqlitepages/DeletedRowCarver.h), made
// into records beside the live ones: isDeleted 1, the place they were found in, the same date
// text as live rows, and each only once: a carved row that a live record or an earlier carved
// row already shows is left out. A row whose text or date does not decode is left out too.
// Each function returns what the carving of its database gave (records/CarvedTables.h: 0,
// result::Stopped, result::ReadLimitReached or a read error, the records found before it added),
// or the open code of a database that cannot be opened.
#pragma once

#include "records/Records.h"
#include "records/WhatsAppRecords.h"

#include <string>
#include <vector>

namespace lumidex {

// sms.db's message table: each deleted message goes into its handle's conversation (a new one
// when the handle has none) in date order, with the handle's address from the live handle table,
// else from a deleted handle row that kept its ROWID, else "Unknown", and the contact name that
// the live messages of that address carry. In the iOS 5 layout (message.address and flags, no
// handle table) it goes into the live conversation of its address, or a new one, sent when bit 0
// of flags is set.
std::int32_t addDeletedMessages(const std::string& messagesDbPath, ConversationMap& conversations);

// ZCALLRECORD, or the older `call` table where there is no ZCALLRECORD; oldest first as the
// reader orders calls; only rows of the CallRecord entity. A deleted call takes the contact name of a live
// call of its address.
std::int32_t addDeletedCalls(const std::string& callDbPath, std::vector<CallRecord>& calls);

// ZICCLOUDSYNCINGOBJECT of the note store (title and snippet), or ZNOTE of the older store with
// its ZNOTEBODY; newest first as the reader orders notes. Only rows of the note entity (ICNote,
// Note), never the folders and accounts that share the table.
std::int32_t addDeletedNotes(const std::string& notesDbPath, std::vector<NoteRecord>& notes);

// ZWAMESSAGE: each deleted message goes into its chat, named from the chat's live messages or
// its live ZWACHATSESSION row.
std::int32_t addDeletedWhatsAppMessages(const std::string& chatStoragePath, WhatsAppChatMap& chats);

} // namespace lumidex
