// The choice of the statement that reads the messages of sms.db. Real databases declare
// chat_message_join with PRIMARY KEY (chat_id, message_id), so the reader's own statement gives
// each message once per chat; a table that can hold a pair twice is read without the repeats, so
// that a database with millions of copies of one pair does not copy a message millions of times.
#pragma once

#include "records/BackupDatabase.h"
#include "records/GroupChats.h"

#include <string>

namespace lumidex {

// statements::messages when chat_message_join cannot pair a chat with a message twice: a unique,
// non-partial index over chat_id and message_id alone, message_id declared with integer affinity
// (so only whole numbers find a message), and no row without a chat (NULLs escape uniqueness).
// statements::messagesOncePerChat when those say it can. The reader's own statement when a check
// fails or the table has no message_id, so that running it reports the failure (or the stop) as
// it always did.
const char* messageStatement(BackupDatabase& database);

// What the reader runs on a messages database, and where the columns beyond the eight of the
// reader's own statement stand (-1 when the statement has no such column).
struct MessageQuery
{
    std::string statement;
    int attributedBodyColumn = -1; // the hex of message.attributedBody where the text is empty
    int chatColumn = -1;           // chat_message_join.chat_id
    GroupChats groups;
};

// messageStatement's choice as it stands, unless the database has message.attributedBody (its
// column is added) or group chats (chat.display_name, chat_handle_join.chat_id and handle_id,
// and at least one chat with two handles): then the chat column is added too and the user's own
// messages in group chats, which have no handle, are kept. A failure while looking at the
// schema or the groups leaves out what it concerns; a stop or a reached limit shows when the
// statement runs.
MessageQuery messageQuery(BackupDatabase& database);

// The statement that reads the messages the phone keeps in "Recently Deleted" (iOS 16 and later,
// for 30 days): those that chat_recoverable_message_join pairs with a chat, in the columns of
// `query`'s statement, so that the same row callback reads them into the same conversations.
// Empty when the database has no such table with chat_id and message_id (or its columns cannot
// be read).
std::string recentlyDeletedStatement(BackupDatabase& database, const MessageQuery& query);

} // namespace lumidex
