// The SQL statements of the record readers, as they run. The readers take the columns by
// position, so the statements are fixed texts; the benchmark hands the same texts to the sqlite3
// shell for comparison.
#pragma once

namespace lumidex::statements {

inline constexpr const char* messages =
    "SELECT  message.text, message.is_from_me, datetime(message.date/1000000000 + 978307200, 'unixepoch') "
    "AS DateStr, message.RowID,message.handle_id, handle.id as sender_name,message.date, "
    "datetime(message.date + 978307200, 'unixepoch') AS DateStrOld FROM chat_message_join INNER JOIN "
    "message  ON message.rowid = chat_message_join.message_id INNER JOIN handle  ON handle.rowid = "
    "message.handle_id;";

// The same columns where chat_message_join may pair a chat with a message more than once: each
// pair (by the message it finds) is read once.
inline constexpr const char* messagesOncePerChat =
    "SELECT  message.text, message.is_from_me, datetime(message.date/1000000000 + 978307200, 'unixepoch') "
    "AS DateStr, message.RowID,message.handle_id, handle.id as sender_name,message.date, "
    "datetime(message.date + 978307200, 'unixepoch') AS DateStrOld FROM (SELECT DISTINCT "
    "chat_message_join.chat_id, message.rowid AS message_id FROM chat_message_join INNER JOIN message ON "
    "message.rowid = chat_message_join.message_id) AS chat_message_join INNER JOIN message  ON "
    "message.rowid = chat_message_join.message_id INNER JOIN handle  ON handle.rowid = message.handle_id;";

// The columns of both statements above, on which the reader builds its statement for a database
// that also has attributedBody or group chats; extra columns come after these eight.
inline constexpr const char* messageColumns =
    "SELECT  message.text, message.is_from_me, datetime(message.date/1000000000 + 978307200, 'unixepoch') "
    "AS DateStr, message.RowID,message.handle_id, handle.id as sender_name,message.date, "
    "datetime(message.date + 978307200, 'unixepoch') AS DateStrOld";
// attributedBody as hex text (sqlite3_exec hands over texts that end at a NUL byte), only where
// the text column is empty, which is where the reader looks at it.
inline constexpr const char* messageAttributedBodyColumn =
    ", CASE WHEN coalesce(length(CAST(message.text AS TEXT)), 0) = 0 THEN hex(message.attributedBody) END";
inline constexpr const char* messageChatColumn = ", chat_message_join.chat_id";
inline constexpr const char* messagePairsFromJoin = " FROM chat_message_join";
inline constexpr const char* messagePairsOncePerChat =
    " FROM (SELECT DISTINCT chat_message_join.chat_id, message.rowid AS message_id FROM chat_message_join "
    "INNER JOIN message ON message.rowid = chat_message_join.message_id) AS chat_message_join";
// The messages kept in "Recently Deleted": chat_recoverable_message_join pairs them with their
// chat once chat_message_join no longer does. Read in place of chat_message_join, under its name,
// so that the joins after it stay the same; each pair once, whatever the table repeats.
inline constexpr const char* messagePairsRecentlyDeleted =
    " FROM (SELECT DISTINCT chat_recoverable_message_join.chat_id, message.rowid AS message_id FROM "
    "chat_recoverable_message_join INNER JOIN message ON message.rowid = "
    "chat_recoverable_message_join.message_id) AS chat_message_join";
inline constexpr const char* messageJoins =
    " INNER JOIN message  ON message.rowid = chat_message_join.message_id "
    "INNER JOIN handle  ON handle.rowid = message.handle_id;";
// With group chats the user's own messages in them (handle_id 0, no handle row) are kept too;
// in every other chat a message still needs its handle. The statement ends with ";" or with
// messagesInMessageOrder.
inline constexpr const char* messageJoinsWithGroups =
    " INNER JOIN message  ON message.rowid = chat_message_join.message_id "
    "LEFT JOIN handle  ON handle.rowid = message.handle_id "
    "WHERE handle.rowid IS NOT NULL OR chat_message_join.chat_id IN "
    "(SELECT chat_id FROM chat_handle_join GROUP BY chat_id HAVING count(DISTINCT handle_id) > 1)";
// Where an index of chat_message_join starts with message_id, this keeps SQLite walking the
// messages in ROWID order through it, as it does without the chat column: walked by chat, the
// benchmark's 600,000 messages took 1.9 s of CPU in the shell instead of 1.1 s. Without such an
// index it would sort every row, so it is left out there.
inline constexpr const char* messagesInMessageOrder = " ORDER BY chat_message_join.message_id;";
inline constexpr const char* chatMessageJoinMessageIdIndex =
    "SELECT 1 FROM pragma_index_list('chat_message_join') AS il, pragma_index_info(il.name) AS ii "
    "WHERE ii.seqno = 0 AND ii.name = 'message_id' COLLATE NOCASE AND NOT il.partial LIMIT 1;";

// The columns that say whether a messages database has attributedBody and group chats.
inline constexpr const char* messageSchemaColumns =
    "SELECT 'message', name FROM pragma_table_info('message') UNION ALL SELECT 'chat', name FROM "
    "pragma_table_info('chat') UNION ALL SELECT 'chat_handle_join', name FROM "
    "pragma_table_info('chat_handle_join');";
// The members of every chat with more than one handle, in chat order, each with the chat's
// display name; then the lowest handle ROWID, below which group keys must lie.
inline constexpr const char* groupChatMembers =
    "SELECT chat_handle_join.chat_id, chat.display_name, handle.id FROM chat_handle_join LEFT JOIN chat ON "
    "chat.ROWID = chat_handle_join.chat_id LEFT JOIN handle ON handle.ROWID = chat_handle_join.handle_id "
    "WHERE chat_handle_join.chat_id IN (SELECT chat_id FROM chat_handle_join GROUP BY chat_id HAVING "
    "count(DISTINCT handle_id) > 1) ORDER BY chat_handle_join.chat_id, chat_handle_join.handle_id;";
inline constexpr const char* lowestHandleRowId = "SELECT min(ROWID) FROM handle;";

// What says whether chat_message_join can hold a pair twice: the columns of its unique indexes,
// the declared type of its message_id, and whether a row lacks its chat.
inline constexpr const char* chatMessageJoinUniqueColumns =
    "SELECT il.name, ii.name FROM pragma_index_list('chat_message_join') AS il, "
    "pragma_index_info(il.name) AS ii WHERE il.\"unique\" AND NOT il.partial;";
inline constexpr const char* chatMessageJoinMessageIdType =
    "SELECT type FROM pragma_table_info('chat_message_join') WHERE name = 'message_id' COLLATE NOCASE;";
inline constexpr const char* chatMessageJoinWithoutChat =
    "SELECT 1 FROM chat_message_join WHERE chat_id IS NULL LIMIT 1;";

// The address book's full-text table in its newer column layout, then in the older one.
inline constexpr const char* addressBookNewer =
    "select c0First, c1Last,c6Organization,c16Phone,c17Email,c20URL,docid from "
    "ABPersonFullTextSearch_content;";
inline constexpr const char* addressBookOlder =
    "select c0First, c1Last,c6Organization,c15Phone,c16Email,c19URL,docid from "
    "ABPersonFullTextSearch_content;";
// The phone numbers (property 3), e-mail addresses (4) and URLs (22) as the person entered them,
// in stored order; record_id is the person's ABPerson ROWID, the search table's docid.
inline constexpr const char* addressBookStoredValues =
    "SELECT record_id, property, value FROM ABMultiValue WHERE property IN (3, 4, 22) ORDER BY rowid;";

inline constexpr const char* calls = "SELECT ZANSWERED, ZDURATION, ZADDRESS, datetime(ZDATE + 978307200, "
                                     "'unixepoch') AS DateString FROM ZCALLRECORD ORDER BY ZDATE DESC;";
// The same where ZCALLRECORD has ZORIGINATED (1 when the user placed the call).
inline constexpr const char* callsWithOrigin =
    "SELECT ZANSWERED, ZDURATION, ZADDRESS, datetime(ZDATE + 978307200, 'unixepoch') AS DateString, "
    "ZORIGINATED FROM ZCALLRECORD ORDER BY ZDATE DESC;";

inline constexpr const char* notes =
    "SELECT ZNOTE.ZCREATIONDATE ,ZNOTE.ZTITLE, ZNOTEBODY.ZCONTENT from ZNOTE LEFT JOIN ZNOTEBODY ON ZBODY = "
    "ZNOTEBODY.Z_PK order by ZNOTE.ZCREATIONDATE desc;";

// The note store's own statement. The reader runs the statement that records/NoteStoreStatement.h
// builds from the store's columns and keeps this one for a store without ZTITLE1 or ZSNIPPET,
// where it fails as it always did.
inline constexpr const char* noteStore =
    "SELECT ZTITLE1, ZSNIPPET, datetime(ZCREATIONDATE + 978307200, 'unixepoch') AS "
    "XFORMATTEDDATESTRING,datetime(ZCREATIONDATE1 + 978307200, 'unixepoch') AS XFORMATTEDDATESTRING1 FROM "
    "ZICCLOUDSYNCINGOBJECT order by XFORMATTEDDATESTRING1 desc;";

inline constexpr const char* whatsAppSessions = "SELECT Z_PK, ZPARTNERNAME, ZCONTACTJID FROM ZWACHATSESSION;";
inline constexpr const char* whatsAppMembers =
    "SELECT ZCHATSESSION, ZCONTACTNAME, ZMEMBERJID FROM ZWAGROUPMEMBER;";
inline constexpr const char* whatsAppMessages =
    "SELECT Z_PK, ZISFROMME, ZCHATSESSION, ZMESSAGEDATE, ZPUSHNAME, ZTEXT, ZMESSAGETYPE FROM ZWAMESSAGE;";
inline constexpr const char* whatsAppMedia =
    "SELECT ZMESSAGE, ZTITLE, ZMEDIALOCALPATH, ZFILESIZE, ZVCARDNAME, ZVCARDSTRING, ZLATITUDE, ZLONGITUDE "
    "FROM ZWAMEDIAITEM;";

} // namespace lumidex::statements
