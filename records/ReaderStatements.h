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
    "SELECT Z_PK, ZISFROMME, ZCHATSESSION, ZMESSAGEDATE, ZPUSHNAME, ZTEXT FROM ZWAMESSAGE;";
inline constexpr const char* whatsAppMedia = "SELECT ZMESSAGE, ZTITLE FROM ZWAMEDIAITEM;";

} // namespace lumidex::statements
