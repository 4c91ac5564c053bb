// Deleted messages, calls, notes and WhatsApp messages come back beside the live ones, marked
// deleted with the place they were found in, and never twice.
#include "platform/ResultCodes.h"
#include "records/BackupDatabase.h"
#include "records/CallHistoryReader.h"
#include "records/DeletedRecords.h"
#include "records/MessageReader.h"
#include "records/NoteReader.h"
#include "records/ReadControl.h"
#include "records/WhatsAppReader.h"
#include "tests/fixtures/CallHistoryDatabase.h"
#include "tests/fixtures/DeletedRows.h"
#include "tests/fixtures/MessagesDatabase.h"
#include "tests/fixtures/NotesDatabases.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/fixtures/WhatsAppDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace lumidex::tests {
namespace {

using fixtures::changeDatabase;

// 2023-03-08 20:26:40 UTC is 700000000 seconds after 2001.
constexpr std::int64_t firstSeconds = 700000000;

// "message " is 8 characters, so tests read the row id back with std::stoll(text.substr(8)), which
// stops at the first dot. The 150 dots lengthen every row.
std::string messageText(std::int64_t rowId)
{
    return "message " + std::to_string(rowId) + std::string(150, '.');
}

// There are two handles, each with its own chat. Row n goes to handle n % 2 + 1, so odd rows
// belong to handle 2 and even rows to handle 1, and every third row is from me. Row 5, for
// example, is handle 2, not from me, and dated firstSeconds + 300 seconds.
fixtures::MessagesDatabase messages(std::int64_t count)
{
    fixtures::MessagesDatabase content;
    content.handles = {{1, std::string("+15550001"), "SMS"},
                       {2, std::string("friend@example.com"), "iMessage"}};
    content.chats = {{1, "+15550001", "", {1}}, {2, "friend@example.com", "", {2}}};
    for (std::int64_t rowId = 1; rowId <= count; ++rowId) {
        fixtures::SmsMessage message;
        message.rowId = rowId;
        message.text = messageText(rowId);
        message.handleId = std::int64_t {rowId % 2 + 1};
        message.chatIds = {rowId % 2 + 1};
        // Nanoseconds, as iOS 11 and later store them.
        message.date = (firstSeconds + rowId * 60) * 1000000000;
        message.isFromMe = std::int64_t {rowId % 3 == 0 ? 1 : 0};
        content.messages.push_back(message);
    }
    return content;
}

// These are pointers into the map's vectors, so they stay valid only while the map lives and is
// not changed.
std::vector<const MessageRecord*> deletedOf(const ConversationMap& conversations)
{
    std::vector<const MessageRecord*> deleted;
    for (const auto& [handleId, conversation] : conversations) {
        for (const MessageRecord& message : conversation) {
            if (message.isDeleted) {
                deleted.push_back(&message);
            }
        }
    }
    return deleted;
}

// The live read runs first, and the carving then adds into the same map, so each deleted message
// lands beside the live ones of its handle.
ConversationMap readWithDeleted(const std::string& path)
{
    ConversationMap conversations;
    readMessages({}, path, "", conversations);
    addDeletedMessages(path, conversations);
    return conversations;
}

TEST(DeletedRecords, DeletedMessagesGoIntoTheirHandlesConversationInDateOrder)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "sms.db";
    fixtures::writeMessagesDatabase(path, messages(300));
    // The last argument is false here; with true, the secure-delete test finds nothing. Here 200
    // of the 300 rows are deleted.
    changeDatabase(path, "DELETE FROM message WHERE ROWID <= 200;", false);

    const ConversationMap conversations = readWithDeleted(path);
    const auto deleted = deletedOf(conversations);
    // Not every deleted row has to come back, only at least 150 of the 200.
    EXPECT_GE(deleted.size(), 150u);
    std::size_t live = 0;
    for (const auto& [handleId, conversation] : conversations) {
        EXPECT_TRUE(
            std::is_sorted(conversation.begin(), conversation.end(), [](const auto& left, const auto& right) {
                return left.dateText < right.dateText;
            }));
        live +=
            static_cast<std::size_t>(std::count_if(conversation.begin(), conversation.end(),
                                                   [](const auto& message) { return !message.isDeleted; }));
    }
    // 300 - 200 = 100 live messages remain, and none of them may be counted as deleted.
    EXPECT_EQ(live, 100u);
    for (const MessageRecord* message : deleted) {
        const std::int64_t rowId = std::stoll(message->text.substr(8));
        EXPECT_LE(rowId, 200) << "a live message shown as deleted";
        EXPECT_EQ(message->text, messageText(rowId));
        EXPECT_EQ(message->handleId, rowId % 2 + 1);
        EXPECT_EQ(message->handle, rowId % 2 ? "friend@example.com" : "+15550001");
        EXPECT_EQ(message->isFromMe, rowId % 3 == 0 ? 1 : 0);
        EXPECT_NE(message->deletedSource, DeletedSource::None);
        // A carved message may come back without its row id (0). When it has one, it must be the
        // row its text came from.
        EXPECT_TRUE(message->rowId == 0 || message->rowId == rowId);
    }
}

TEST(DeletedRecords, AMessageDeletedFromAFullPageKeepsItsTextDateAndHandle)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "sms.db";
    fixtures::writeMessagesDatabase(path, messages(12));
    // Row 5 belongs to the second handle and is dated 300 seconds after firstSeconds. The carving
    // finds it in a freeblock.
    changeDatabase(path, "DELETE FROM message WHERE ROWID = 5;", false);

    const ConversationMap conversations = readWithDeleted(path);
    const auto deleted = deletedOf(conversations);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0]->text, messageText(5));
    EXPECT_EQ(deleted[0]->dateText, "2023-03-08 20:31:40");
    EXPECT_EQ(deleted[0]->handle, "friend@example.com");
    EXPECT_EQ(deleted[0]->deletedSource, DeletedSource::Freeblock);
}

TEST(DeletedRecords, MessagesDeletedInTheLogComeFromItsOlderFrames)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "sms.db";
    fixtures::writeMessagesDatabase(path, messages(12));
    // changeInLog makes the deletion in the log only, so rows 3 and 8 are found in the log's older
    // frames (Wal).
    fixtures::changeInLog(path, "", "DELETE FROM message WHERE ROWID IN (3, 8);");

    // Only the carving: the live reading here does not apply the log, so it still shows both.
    ConversationMap conversations;
    // The map starts empty, so the carving alone fills it.
    addDeletedMessages(path, conversations);
    const auto deleted = deletedOf(conversations);
    ASSERT_EQ(deleted.size(), 2u);
    for (const MessageRecord* message : deleted) {
        EXPECT_EQ(message->deletedSource, DeletedSource::Wal);
        EXPECT_TRUE(message->text == messageText(3) || message->text == messageText(8));
        EXPECT_TRUE(message->rowId == 3 || message->rowId == 8);
    }
}

TEST(DeletedRecords, SecureDeleteLeavesNothingToFind)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "sms.db";
    fixtures::writeMessagesDatabase(path, messages(300));
    // These are the first test's deletions plus rows 250 and 300, with the last argument true, and
    // nothing deleted may be found.
    changeDatabase(path, "DELETE FROM message WHERE ROWID <= 200 OR ROWID IN (250, 300);", true);
    EXPECT_TRUE(deletedOf(readWithDeleted(path)).empty());
}

TEST(DeletedRecords, AMessageOfAHandleWithoutLiveMessagesStartsItsConversation)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "sms.db";
    fixtures::writeMessagesDatabase(path, messages(12));
    // Handle 1 owns all even rows, so after this it has no live message left.
    changeDatabase(path, "DELETE FROM message WHERE handle_id = 1;", false);

    const ConversationMap conversations = readWithDeleted(path);
    // Handle 1's conversation exists only because the carving created it. Each message in it is
    // deleted and still carries its handle text.
    ASSERT_TRUE(conversations.contains(1));
    EXPECT_FALSE(conversations.at(1).empty());
    for (const MessageRecord& message : conversations.at(1)) {
        EXPECT_EQ(message.isDeleted, 1);
        EXPECT_EQ(message.handle, "+15550001");
    }
}

TEST(DeletedRecords, DeletedCallsOfEitherTableComeInDateOrder)
{
    // false writes ZCALLRECORD through writeCallHistory, and true writes the call table alone.
    // Both must give the same result.
    for (const bool callTable : {false, true}) {
        SCOPED_TRACE(callTable ? "call table" : "ZCALLRECORD");
        fixtures::TempFolder folder;
        const std::string path = folder / "calls.db";
        std::vector<fixtures::CallRow> rows;
        for (std::int64_t index = 1; index <= 8; ++index) {
            fixtures::CallRow call;
            call.address = fixtures::SqlValue(fixtures::SqlBlob {"+1555000" + std::to_string(index)});
            // Duration is 30 seconds per index, so the duration-90 call is index 3.
            call.duration = 30.0 * static_cast<double>(index);
            call.originated = std::int64_t {index % 2};
            call.date = static_cast<double>(firstSeconds + index * 3600);
            rows.push_back(call);
        }
        if (callTable) {
            for (auto& row : rows) {
                // For the call table, the blob's bytes move into a text value.
                row.address = std::get<fixtures::SqlBlob>(row.address).bytes; // a TEXT column there
            }
            fixtures::writeCallTableOnly(path, rows);
            changeDatabase(path, "DELETE FROM call WHERE duration = 90;", false);
        } else {
            fixtures::writeCallHistory(path, rows);
            changeDatabase(path, "DELETE FROM ZCALLRECORD WHERE ZDURATION = 90;", false);
        }
        std::vector<CallRecord> calls;
        readCallHistory(path, "", calls);
        // Seven live calls before carving and eight after: the deleted call is added once.
        ASSERT_EQ(calls.size(), 7u);
        addDeletedCalls(path, calls);
        ASSERT_EQ(calls.size(), 8u);
        EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end(), [](const auto& left, const auto& right) {
            return left.dateText < right.dateText;
        }));
        // Dates rise with the index (index * 3600), so the deleted index-3 call is third in the
        // sorted list. Its originated value, 3 % 2 = 1, reads back as Outgoing, and its date is
        // three hours after firstSeconds.
        const CallRecord& deleted = calls[2];
        EXPECT_EQ(deleted.isDeleted, 1);
        EXPECT_EQ(deleted.address, "+15550003");
        EXPECT_EQ(deleted.duration, 90);
        EXPECT_EQ(deleted.dateText, "2023-03-08 23:26:40");
        EXPECT_EQ(deleted.direction, CallDirection::Outgoing);
        EXPECT_EQ(deleted.answered, 1);
        EXPECT_EQ(deleted.deletedSource, DeletedSource::Freeblock);
    }
}

TEST(DeletedRecords, DeletedNotesOfEitherStoreKeepTitleBodyAndDate)
{
    fixtures::TempFolder folder;
    const std::string storePath = folder / "NoteStore.sqlite";
    std::vector<fixtures::NoteStoreNote> storeNotes;
    for (std::int64_t index = 1; index <= 6; ++index) {
        // Note n is dated n days (n * 86400 seconds) after firstSeconds.
        storeNotes.push_back({"Note " + std::to_string(index), "Snippet " + std::to_string(index),
                              static_cast<double>(firstSeconds + index * 86400),
                              static_cast<double>(firstSeconds + index * 86400)});
    }
    fixtures::writeNoteStore(storePath, storeNotes);
    changeDatabase(storePath, "DELETE FROM ZICCLOUDSYNCINGOBJECT WHERE ZTITLE1 = 'Note 4';", false);
    std::vector<NoteRecord> notes;
    readNoteStore(storePath, notes);
    ASSERT_EQ(notes.size(), 5u);
    addDeletedNotes(storePath, notes);
    ASSERT_EQ(notes.size(), 6u);
    // Notes come newest first (6, 5, 4, 3, 2, 1), so the deleted Note 4 sits at index 2.
    EXPECT_EQ(notes[2].title, "Note 4");
    EXPECT_EQ(notes[2].body, "Snippet 4");
    EXPECT_EQ(notes[2].isDeleted, 1);
    EXPECT_NE(notes[2].deletedSource, DeletedSource::None);

    const std::string olderPath = folder / "notes.sqlite";
    std::vector<fixtures::LegacyNote> olderNotes;
    for (std::int64_t index = 1; index <= 6; ++index) {
        olderNotes.push_back({static_cast<double>(firstSeconds + index * 86400),
                              "Old " + std::to_string(index),
                              "<div>Body " + std::to_string(index) + "</div>"});
    }
    fixtures::writeNotesDatabase(olderPath, olderNotes);
    changeDatabase(olderPath, "DELETE FROM ZNOTE WHERE ZTITLE = 'Old 2';", false);
    std::vector<NoteRecord> older;
    readNotes(olderPath, older);
    ASSERT_EQ(older.size(), 5u);
    addDeletedNotes(olderPath, older);
    ASSERT_EQ(older.size(), 6u);
    // Newest first again (6, 5, 4, 3, 2), which puts Old 2 at index 4. Its date is two days after
    // firstSeconds.
    EXPECT_EQ(older[4].title, "Old 2");
    EXPECT_EQ(older[4].isDeleted, 1);
    EXPECT_EQ(older[4].dateText, "2023-03-10 20:26:40");
}

TEST(DeletedRecords, DeletedWhatsAppMessagesGoIntoTheirChat)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "ChatStorage.sqlite";
    fixtures::ChatStorage storage;
    storage.sessions = {{1, std::string("Alice"), std::string("15550001@s.whatsapp.net")},
                        {2, std::string("Bob"), std::string("15550002@s.whatsapp.net")}};
    for (std::int64_t pk = 1; pk <= 10; ++pk) {
        // The second field is pk % 2. Rows 1 to 8 go to session 1 (Alice), and rows 9 and 10 to
        // session 2 (Bob).
        storage.messages.push_back({pk, std::int64_t {pk % 2}, std::int64_t {pk <= 8 ? 1 : 2},
                                    static_cast<double>(firstSeconds + pk * 60), fixtures::sqlNull,
                                    "chat text " + std::to_string(pk)});
    }
    fixtures::writeChatStorage(path, storage);
    // Rows 9 and 10 are all of session 2's messages, so that chat is rebuilt only from carving.
    changeDatabase(path, "DELETE FROM ZWAMESSAGE WHERE Z_PK IN (4, 9, 10);", false);

    WhatsAppChatMap chats;
    readWhatsAppChats(path, chats);
    addDeletedWhatsAppMessages(path, chats);
    // Session 1 holds eight messages in pk order, so the carved pk 4 sits at index 3.
    ASSERT_EQ(chats[1].size(), 8u);
    const WhatsAppMessage& deleted = chats[1][3];
    EXPECT_EQ(deleted.text, "chat text 4");
    EXPECT_EQ(deleted.isDeleted, 1);
    EXPECT_EQ(deleted.senderName, "Alice");
    EXPECT_EQ(deleted.partnerName(), "Alice");
    // pk 9, whose second field is 1, reads as sent by "Me". pk 10, whose field is 0, reads as sent
    // by Bob.
    ASSERT_EQ(chats[2].size(), 2u);
    EXPECT_EQ(chats[2][1].text, "chat text 10");
    EXPECT_EQ(chats[2][1].senderName, "Bob");
    EXPECT_EQ(chats[2][0].senderName, "Me");
}

TEST(DeletedRecords, CarvingEndsWithTheStopOrTheLimitOfItsScope)
{
    fixtures::TempFolder folder;
    const std::string messagesPath = folder / "sms.db";
    fixtures::writeMessagesDatabase(messagesPath, messages(12));
    changeDatabase(messagesPath, "DELETE FROM message WHERE ROWID = 5;", false);
    const std::string callsPath = folder / "calls.db";
    fixtures::CallRow call;
    call.address = fixtures::SqlValue(fixtures::SqlBlob {"+15550001"});
    call.date = static_cast<double>(firstSeconds);
    fixtures::writeCallHistory(callsPath, {call});
    const std::string notesPath = folder / "NoteStore.sqlite";
    fixtures::writeNoteStore(
        notesPath,
        {{"Note", "Snippet", static_cast<double>(firstSeconds), static_cast<double>(firstSeconds)}});
    const std::string chatsPath = folder / "ChatStorage.sqlite";
    fixtures::ChatStorage storage;
    storage.sessions = {{1, std::string("Alice"), std::string("15550001@s.whatsapp.net")}};
    storage.messages = {{1, std::int64_t {0}, std::int64_t {1}, static_cast<double>(firstSeconds),
                         fixtures::sqlNull, "chat text"}};
    fixtures::writeChatStorage(chatsPath, storage);

    struct Carving
    {
        const char* name;
        std::function<std::int32_t()> run;
    };
    ConversationMap conversations;
    std::vector<CallRecord> calls;
    std::vector<NoteRecord> notes;
    WhatsAppChatMap chats;
    // All four carvings go through the same three runs: stopped, limited, then free.
    const std::vector<Carving> carvings {
        {"messages", [&] { return addDeletedMessages(messagesPath, conversations); }},
        {"calls", [&] { return addDeletedCalls(callsPath, calls); }},
        {"notes", [&] { return addDeletedNotes(notesPath, notes); }},
        {"WhatsApp", [&] { return addDeletedWhatsAppMessages(chatsPath, chats); }},
    };
    for (const Carving& carving : carvings) {
        SCOPED_TRACE(carving.name);
        {
            // The stop is set before the scope starts, and each carving must report Stopped.
            ReadStop stop;
            stop.stop();
            // Each scope has its own block, so its stop or limit ends before the next run starts.
            const ReadScope scope(&stop);
            EXPECT_EQ(carving.run(), result::Stopped);
        }
        {
            // Describing the tables reads more rows than this.
            ReadLimits limits;
            limits.rows = 2;
            const ReadScope scope(nullptr, limits);
            EXPECT_EQ(carving.run(), result::ReadLimitReached);
        }
        // With no scope in force, the same carving runs to the end.
        EXPECT_EQ(carving.run(), result::Success);
    }
    EXPECT_EQ(deletedOf(conversations).size(), 1u) << "only the carving that ran whole added its message";
    // A file that cannot open returns SQLite's own code, not a result:: value.
    EXPECT_EQ(addDeletedMessages(folder / "absent.db", conversations), SQLITE_CANTOPEN);
}

TEST(DeletedRecords, AFolderOfTheNoteStoreIsNoNote)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "NoteStore.sqlite";
    fixtures::LayoutNote kept;
    kept.title = std::string("Shopping");
    kept.snippet = std::string("Milk");
    kept.creationDate = static_cast<double>(firstSeconds);
    fixtures::LayoutNote gone = kept;
    gone.title = std::string("Holiday plans");
    gone.snippet = std::string("Book the train");
    gone.creationDate = static_cast<double>(firstSeconds + 86400);
    // Two notes in the Ios13 layout: one stays, the other is deleted below.
    fixtures::writeLayoutNoteStore(path, fixtures::NoteStoreLayout::Ios13, {kept, gone});
    // A folder row with text and a date in the columns that hold a note's title, snippet and
    // creation date: only its entity tells it from a note.
    changeDatabase(path,
                   "INSERT INTO ZICCLOUDSYNCINGOBJECT (Z_PK, Z_ENT, Z_OPT, ZMARKEDFORDELETION, ZIDENTIFIER, "
                   "ZTITLE1, ZSNIPPET, ZTITLE2, ZCREATIONDATE1) SELECT 40, Z_ENT, 1, 0, 'Folder-Recipes', "
                   "'Recipes', 'Recipes', 'Recipes', 700000000 FROM Z_PRIMARYKEY WHERE Z_NAME = 'ICFolder';",
                   false);
    // The folder row, whose entity the INSERT took from the ICFolder entry of Z_PRIMARYKEY, is
    // deleted along with the Holiday plans note, and only the note may be carved back.
    changeDatabase(path, "DELETE FROM ZICCLOUDSYNCINGOBJECT WHERE Z_PK = 40 OR ZTITLE1 = 'Holiday plans';",
                   false);

    std::vector<NoteRecord> notes;
    readNoteStore(path, notes);
    ASSERT_EQ(addDeletedNotes(path, notes), result::Success);
    std::vector<std::string> deleted;
    for (const NoteRecord& note : notes) {
        if (note.isDeleted) {
            deleted.push_back(note.title);
        }
    }
    EXPECT_EQ(deleted, std::vector<std::string> {"Holiday plans"});
}

TEST(DeletedRecords, ARowThatFillsAnotherTableIsThatTablesWhileATwinTableCostsNothing)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "call_history.db";
    std::vector<fixtures::CallRow> rows;
    // Call n lasts 30 * n seconds, so the duration-60 call deleted below is index 2.
    for (std::int64_t index = 1; index <= 4; ++index) {
        fixtures::CallRow call;
        call.address = fixtures::SqlValue(std::string("+1555000" + std::to_string(index)));
        call.duration = 30.0 * static_cast<double>(index);
        call.originated = std::int64_t {0};
        call.date = static_cast<double>(firstSeconds + index * 3600);
        rows.push_back(call);
    }
    fixtures::writeCallTableOnly(path, rows);
    // A log whose whole rows read like the first columns of a call (text, a date, a number), and
    // a table of exactly the call table's shape, whose rows could be either.
    changeDatabase(path,
                   "CREATE TABLE dial_log (ROWID INTEGER PRIMARY KEY, label TEXT, stamp INTEGER, seconds "
                   "INTEGER);"
                   "CREATE TABLE call_copy AS SELECT * FROM call WHERE 0;"
                   "INSERT INTO dial_log VALUES (1, 'Speed dial one', 700100000 + 978307200, 5);"
                   "INSERT INTO dial_log VALUES (2, 'Speed dial two', 700200000 + 978307200, 6);",
                   false);
    // dial_log's stamps are in Unix seconds (978307200 is the offset to 2001). Its rows are
    // deleted with one call. call_copy stays empty but has the call table's shape.
    changeDatabase(path, "DELETE FROM dial_log; DELETE FROM call WHERE duration = 60;", false);

    std::vector<CallRecord> calls;
    readCallHistory(path, "", calls);
    ASSERT_EQ(calls.size(), 3u);
    // Only the deleted call comes back, and only once: dial_log's rows are not taken for calls,
    // and the twin table does not add a copy.
    ASSERT_EQ(addDeletedCalls(path, calls), result::Success);
    std::vector<std::string> deleted;
    for (const CallRecord& call : calls) {
        if (call.isDeleted) {
            deleted.push_back(call.address);
        }
    }
    EXPECT_EQ(deleted, std::vector<std::string> {"+15550002"});
}

TEST(DeletedRecords, MessagesDeletedInTheLogKeepTheirConversations)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "sms.db";
    fixtures::MessagesDatabase content = messages(12);
    // A third handle gets one message, row 13, in its own chat.
    content.handles.push_back({3, std::string("+15550003"), "SMS"});
    content.chats.push_back({3, "+15550003", "", {3}});
    fixtures::SmsMessage third;
    third.rowId = 13;
    third.text = messageText(13);
    third.handleId = std::int64_t {3};
    third.chatIds = {3};
    third.date = (firstSeconds + 13 * 60) * 1000000000;
    content.messages.push_back(third);
    fixtures::writeMessagesDatabase(path, content);
    // The third party's handle row is gone from the file and the log; the second one's is only in
    // the log's older frames.
    changeDatabase(path, "DELETE FROM handle WHERE ROWID = 3;", true);
    // In the log, rows 3, 8 and 13 are deleted, and so is handle 2's row, which therefore survives
    // only in the log's older frames.
    fixtures::changeInLog(
        path, "", "DELETE FROM message WHERE ROWID IN (3, 8, 13); DELETE FROM handle WHERE ROWID = 2;");

    ConversationMap conversations;
    {
        // Read as a scan reads it: the live rows with the log applied.
        const LogReplayScope replay(path);
        // Inside the scope the live read sees the log applied, so rows 3, 8 and 13 are gone from
        // it and only carving returns them.
        readMessages({}, path, "", conversations);
        ASSERT_EQ(addDeletedMessages(path, conversations), result::Success);
    }
    std::map<std::int64_t, std::pair<std::int32_t, std::string>> found;
    for (const MessageRecord* message : deletedOf(conversations)) {
        found[std::stoll(message->text.substr(8))] = {message->handleId, message->handle};
    }
    // Row 3 (3 % 2 + 1 = 2) takes its handle text from the log's older frames, and row 8 from live
    // handle 1. Row 13's handle row is gone everywhere, so it reads "Unknown" but keeps handle id
    // 3.
    const std::map<std::int64_t, std::pair<std::int32_t, std::string>> expected {
        {3, {2, "friend@example.com"}}, {8, {1, "+15550001"}}, {13, {3, "Unknown"}}};
    EXPECT_EQ(found, expected);
}

TEST(DeletedRecords, DeletedMessagesOfTheAddressTableJoinTheirAddress)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "sms.db";
    // Address rows store Unix seconds, so 978307200 is added to the seconds since 2001.
    constexpr std::int64_t unixSeconds = firstSeconds + 978307200;
    std::vector<fixtures::OldSmsMessage> rows;
    for (std::int64_t rowId = 1; rowId <= 8; ++rowId) {
        fixtures::OldSmsMessage row;
        row.rowId = rowId;
        // Rows 1 to 4, 5 to 6 and 7 to 8 go to three addresses. Odd rows get flags 2 and even rows
        // flags 3.
        row.address = std::string(rowId <= 4 ? "+15550001" : rowId <= 6 ? "+15550002" : "+15550009");
        row.text = messageText(rowId);
        row.flags = std::int64_t {rowId % 2 ? 2 : 3};
        row.date = unixSeconds + rowId * 60;
        rows.push_back(row);
    }
    // Row 9 is an iMessage in the same table, and its date is kept in seconds since 2001.
    fixtures::OldSmsMessage iMessage;
    iMessage.rowId = 9;
    iMessage.isMadrid = true;
    iMessage.madridHandle = std::string("friend@example.com");
    iMessage.madridFlags = std::int64_t {36869};
    iMessage.text = messageText(9);
    iMessage.date = firstSeconds + 9 * 60;
    rows.push_back(iMessage);
    fixtures::writeOldMessagesDatabase(path, fixtures::OldMessagesSchema::Ios5, rows);
    // Rows 7 and 8 are all of the third address's messages, so its conversation comes from carving
    // alone.
    changeDatabase(path, "DELETE FROM message WHERE ROWID IN (2, 7, 8, 9);", false);

    ConversationMap conversations;
    readMessages({}, path, "", conversations);
    ASSERT_EQ(addDeletedMessages(path, conversations), result::Success);
    std::map<std::string, std::int32_t> keys;
    std::vector<std::string> deleted;
    for (const auto& [key, conversation] : conversations) {
        EXPECT_TRUE(
            std::is_sorted(conversation.begin(), conversation.end(), [](const auto& left, const auto& right) {
                return left.dateText < right.dateText;
            }));
        for (const MessageRecord& message : conversation) {
            // emplace keeps the first key seen for a handle, and any later conversation with that
            // handle must have the same key.
            EXPECT_TRUE(keys.emplace(message.handle, key).first->second == key)
                << message.handle << " in two conversations";
            if (message.isDeleted) {
                const std::int64_t rowId = std::stoll(message.text.substr(8));
                deleted.push_back(message.handle + " " + std::to_string(rowId) + " " +
                                  std::to_string(message.isFromMe) + " " + message.dateText);
            }
        }
    }
    // Four handles (the three addresses and the iMessage handle), each in exactly one
    // conversation.
    EXPECT_EQ(keys.size(), 4u);
    // Sorting makes the comparison independent of the map's order.
    std::sort(deleted.begin(), deleted.end());
    // Flags 3 read as from me and flags 2 as not, so row 2 gives 1 and row 7 gives 0. Each date is
    // row * 60 seconds after firstSeconds, for the address rows and the iMessage alike.
    EXPECT_EQ(deleted,
              (std::vector<std::string> {
                  "+15550001 2 1 2023-03-08 20:28:40", "+15550009 7 0 2023-03-08 20:33:40",
                  "+15550009 8 1 2023-03-08 20:34:40", "friend@example.com 9 1 2023-03-08 20:35:40"}));
}

} // namespace
} // namespace lumidex::tests
