// Deleted messages, calls, notes and WhatsApp messages come back beside the live ones, marked
// deleted with the place they were found in, and never twice.
#include "records/CallHistoryReader.h"
#include "records/DeletedRecords.h"
#include "records/MessageReader.h"
#include "records/NoteReader.h"
#include "records/WhatsAppReader.h"
#include "tests/fixtures/CallHistoryDatabase.h"
#include "tests/fixtures/DeletedRows.h"
#include "tests/fixtures/MessagesDatabase.h"
#include "tests/fixtures/NotesDatabases.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/fixtures/WhatsAppDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lumidex::tests {
namespace {

using fixtures::changeDatabase;

// 2023-03-08 20:26:40 UTC is 700000000 seconds after 2001.
constexpr std::int64_t firstSeconds = 700000000;

std::string messageText(std::int64_t rowId)
{
    return "message " + std::to_string(rowId) + std::string(150, '.');
}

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
    changeDatabase(path, "DELETE FROM message WHERE ROWID <= 200;", false);

    const ConversationMap conversations = readWithDeleted(path);
    const auto deleted = deletedOf(conversations);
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
    EXPECT_EQ(live, 100u);
    for (const MessageRecord* message : deleted) {
        const std::int64_t rowId = std::stoll(message->text.substr(8));
        EXPECT_LE(rowId, 200) << "a live message shown as deleted";
        EXPECT_EQ(message->text, messageText(rowId));
        EXPECT_EQ(message->handleId, rowId % 2 + 1);
        EXPECT_EQ(message->handle, rowId % 2 ? "friend@example.com" : "+15550001");
        EXPECT_EQ(message->isFromMe, rowId % 3 == 0 ? 1 : 0);
        EXPECT_NE(message->deletedSource, DeletedSource::None);
        EXPECT_TRUE(message->rowId == 0 || message->rowId == rowId);
    }
}

TEST(DeletedRecords, AMessageDeletedFromAFullPageKeepsItsTextDateAndHandle)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "sms.db";
    fixtures::writeMessagesDatabase(path, messages(12));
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
    fixtures::changeInLog(path, "", "DELETE FROM message WHERE ROWID IN (3, 8);");

    // Only the carving: the live reading here does not apply the log, so it still shows both.
    ConversationMap conversations;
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
    changeDatabase(path, "DELETE FROM message WHERE ROWID <= 200 OR ROWID IN (250, 300);", true);
    EXPECT_TRUE(deletedOf(readWithDeleted(path)).empty());
}

TEST(DeletedRecords, AMessageOfAHandleWithoutLiveMessagesStartsItsConversation)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "sms.db";
    fixtures::writeMessagesDatabase(path, messages(12));
    changeDatabase(path, "DELETE FROM message WHERE handle_id = 1;", false);

    const ConversationMap conversations = readWithDeleted(path);
    ASSERT_TRUE(conversations.contains(1));
    EXPECT_FALSE(conversations.at(1).empty());
    for (const MessageRecord& message : conversations.at(1)) {
        EXPECT_EQ(message.isDeleted, 1);
        EXPECT_EQ(message.handle, "+15550001");
    }
}

TEST(DeletedRecords, DeletedCallsOfEitherTableComeInDateOrder)
{
    for (const bool callTable : {false, true}) {
        SCOPED_TRACE(callTable ? "call table" : "ZCALLRECORD");
        fixtures::TempFolder folder;
        const std::string path = folder / "calls.db";
        std::vector<fixtures::CallRow> rows;
        for (std::int64_t index = 1; index <= 8; ++index) {
            fixtures::CallRow call;
            call.address = fixtures::SqlValue(fixtures::SqlBlob {"+1555000" + std::to_string(index)});
            call.duration = 30.0 * static_cast<double>(index);
            call.originated = std::int64_t {index % 2};
            call.date = static_cast<double>(firstSeconds + index * 3600);
            rows.push_back(call);
        }
        if (callTable) {
            for (auto& row : rows) {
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
        ASSERT_EQ(calls.size(), 7u);
        addDeletedCalls(path, calls);
        ASSERT_EQ(calls.size(), 8u);
        EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end(), [](const auto& left, const auto& right) {
            return left.dateText < right.dateText;
        }));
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
        storage.messages.push_back({pk, std::int64_t {pk % 2}, std::int64_t {pk <= 8 ? 1 : 2},
                                    static_cast<double>(firstSeconds + pk * 60), fixtures::sqlNull,
                                    "chat text " + std::to_string(pk)});
    }
    fixtures::writeChatStorage(path, storage);
    changeDatabase(path, "DELETE FROM ZWAMESSAGE WHERE Z_PK IN (4, 9, 10);", false);

    WhatsAppChatMap chats;
    readWhatsAppChats(path, chats);
    addDeletedWhatsAppMessages(path, chats);
    ASSERT_EQ(chats[1].size(), 8u);
    const WhatsAppMessage& deleted = chats[1][3];
    EXPECT_EQ(deleted.text, "chat text 4");
    EXPECT_EQ(deleted.isDeleted, 1);
    EXPECT_EQ(deleted.senderName, "Alice");
    EXPECT_EQ(deleted.partnerName(), "Alice");
    ASSERT_EQ(chats[2].size(), 2u);
    EXPECT_EQ(chats[2][1].text, "chat text 10");
    EXPECT_EQ(chats[2][1].senderName, "Bob");
    EXPECT_EQ(chats[2][0].senderName, "Me");
}

} // namespace
} // namespace lumidex::tests
