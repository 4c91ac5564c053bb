// The choice of the statement that reads the messages of sms.db. Real databases declare
// chat_message_join with PRIMARY KEY (chat_id, message_id), so the reader's own statement gives
// each message once per chat; a table that can hold a pair twice is read without the repeats, so
// that a database with millions of copies of one pair does not copy a message millions of times.
#pragma once

#include "records/BackupDatabase.h"

namespace lumidex {

// statements::messages when chat_message_join cannot pair a chat with a message twice: a unique,
// non-partial index over chat_id and message_id alone, message_id declared with integer affinity
// (so only whole numbers find a message), and no row without a chat (NULLs escape uniqueness).
// statements::messagesOncePerChat when those say it can. The reader's own statement when a check
// fails or the table has no message_id, so that running it reports the failure (or the stop) as
// it always did.
const char* messageStatement(BackupDatabase& database);

} // namespace lumidex
