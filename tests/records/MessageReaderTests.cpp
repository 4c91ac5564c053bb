// Tests of the message reader on sms.db and AddressBook.sqlitedb fixtures with the real iOS
// tables.
#include "platform/ResultCodes.h"
#include "records/MessageReader.h"
#include "records/MessageStatement.h"
#include "records/ReaderStatements.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/HostileDatabases.h"
#include "tests/fixtures/MessagesDatabase.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace lumidex {
namespace {

using namespace fixtures;

std::vector<AddressBookPerson> people()
{
    return {
        {.first = "Ann", .last = "Lee", .phone = "+447700900123 07700 900123", .email = "ann@example.com"},
        {.first = "Zed", .phone = "+447700900123"},
        {.first = "Carl", .phone = "+447700900456"},
        {.first = "No", .last = "Phone", .email = "bob@example.com"},
    };
}

MessagesDatabase conversations()
{
    MessagesDatabase database;
    database.handles = {
        {.rowId = 1, .id = "+447700900123"},
        {.rowId = 2, .id = "bob@example.com", .service = "iMessage"},
        {.rowId = 3, .id = "+44 7700 900456"},
    };
    database.chats = {
        {.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}},
        {.rowId = 2, .chatIdentifier = "bob@example.com", .handleIds = {2}},
        {.rowId = 3, .chatIdentifier = "+447700900123", .handleIds = {1}},
        {.rowId = 4, .chatIdentifier = "chat493021", .displayName = "Family", .handleIds = {1, 2}},
        {.rowId = 5, .chatIdentifier = "+44 7700 900456", .handleIds = {3}},
    };
    database.messages = {
        {.rowId = 1, .text = "Hello", .handleId = 1, .date = 600000000, .chatIds = {1}},
        {.rowId = 2, .text = "Reply", .handleId = 1, .date = 599999000, .isFromMe = 1, .chatIds = {3}},
        {.rowId = 3, .text = sqlNull, .handleId = 1, .date = 600000010, .chatIds = {1}},
        {.rowId = 4, .text = "", .handleId = 2, .date = 600000020, .chatIds = {2}},
        {.rowId = 5, .text = "Hi Bob", .handleId = 2, .date = 600000100, .chatIds = {2, 4}},
        {.rowId = 6, .text = "orphan", .handleId = 99, .date = 600000030, .chatIds = {2}},
        {.rowId = 7, .text = "no date", .handleId = 2, .date = sqlNull, .chatIds = {2}},
        {.rowId = 8, .text = "in no chat", .handleId = 1, .date = 600000040, .chatIds = {}},
        {.rowId = 9, .text = "Café ☕", .handleId = 3, .date = 600000200, .chatIds = {5}},
    };
    return database;
}

struct Paths
{
    TempFolder folder;
    std::string messages = folder / "sms.db";
    std::string addressBook = folder / "AddressBook.sqlitedb";
};

std::vector<std::string> texts(const std::vector<MessageRecord>& messages)
{
    std::vector<std::string> result;
    for (const MessageRecord& message : messages) {
        result.push_back(message.text);
    }
    return result;
}

TEST(MessageReader, GroupsNamedMessagesByHandleInDateOrder)
{
    Paths paths;
    writeMessagesDatabase(paths.messages, conversations());
    writeAddressBook(paths.addressBook, AddressBookLayout::Newer, people());

    ConversationMap map;
    EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success);

    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(texts(map.at(1)), (std::vector<std::string> {"Reply", "Hello"}))
        << "two chats of one handle are one conversation, in date order";
    EXPECT_EQ(texts(map.at(2)), (std::vector<std::string> {"no date", "Hi Bob", "Hi Bob"}))
        << "a message in two chats comes once per chat; no date sorts first";
    EXPECT_EQ(texts(map.at(3)), (std::vector<std::string> {"Café ☕"}));

    const MessageRecord& reply = map.at(1).front();
    EXPECT_EQ(reply.isDeleted, 0);
    EXPECT_EQ(reply.isFromMe, 1);
    EXPECT_EQ(reply.rowId, 2);
    EXPECT_EQ(reply.handleId, 1);
    EXPECT_EQ(reply.dateText, "2020-01-06 10:23:20");
    EXPECT_EQ(reply.handle, "+447700900123");
    EXPECT_EQ(reply.contactName, "Ann Lee") << "the first contact whose phone text holds the handle";
    EXPECT_EQ(map.at(1).back().isFromMe, 0);
    EXPECT_EQ(map.at(2).front().dateText, "");
    EXPECT_EQ(map.at(2).front().contactName, "") << "e-mail columns are not searched";
    EXPECT_EQ(map.at(3).front().contactName, "") << "+44 7700 900456 is not +447700900456";
}

TEST(MessageReader, TheLengthOfTheStoredDateChoosesSecondsOrNanoseconds)
{
    struct Case
    {
        SqlValue date;
        const char* dateText;
    };
    const Case cases[] = {
        {600000000, "2020-01-06 10:40:00"},
        {600000000000000000, "2020-01-06 10:40:00"},
        {100000000000000, "2001-01-02 03:46:40"}, // 15 characters: nanoseconds
        {99999999999999, ""},                     // 14 characters: seconds, beyond the year 9999
        {-600000000, "1981-12-27 13:20:00"},
        {600000000.7, "2020-01-06 10:40:00"},
        {sqlNull, ""},
    };
    for (const Case& item : cases) {
        Paths paths;
        MessagesDatabase database;
        database.handles = {{.rowId = 1, .id = "+447700900123"}};
        database.chats = {{.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}}};
        database.messages = {{.rowId = 1, .text = "x", .handleId = 1, .date = item.date}};
        writeMessagesDatabase(paths.messages, database);
        writeAddressBook(paths.addressBook, AddressBookLayout::Newer, {});
        ConversationMap map;
        EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success);
        ASSERT_EQ(map.size(), 1u);
        EXPECT_EQ(map.at(1).front().dateText, item.dateText) << item.dateText;
    }
}

TEST(MessageReader, OlderAddressBookLayoutNamesWithoutAFailure)
{
    Paths paths;
    writeMessagesDatabase(paths.messages, conversations());
    writeAddressBook(paths.addressBook, AddressBookLayout::Older, people());
    ConversationMap map;
    EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success);
    EXPECT_EQ(map.at(1).front().contactName, "Ann Lee");
}

TEST(MessageReader, MissingAddressBookLeavesMessagesUnnamed)
{
    Paths paths;
    writeMessagesDatabase(paths.messages, conversations());
    ConversationMap map;
    EXPECT_NE(readMessages({}, paths.messages, paths.folder / "absent.sqlitedb", map), result::Success);
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at(1).front().contactName, "");
}

TEST(MessageReader, AddsToWhatTheMapHolds)
{
    Paths paths;
    writeMessagesDatabase(paths.messages, conversations());
    writeAddressBook(paths.addressBook, AddressBookLayout::Newer, people());
    ConversationMap map;
    MessageRecord earlier;
    earlier.text = "kept";
    map[1].push_back(earlier);
    map[7].push_back(earlier);
    EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success);
    EXPECT_EQ(texts(map.at(1)), (std::vector<std::string> {"kept", "Reply", "Hello"}));
    EXPECT_EQ(texts(map.at(7)), (std::vector<std::string> {"kept"}));
}

// Two million join rows for one message once put it two million times into its conversation: a
// message comes once per distinct chat, however the table lets a pair repeat.
TEST(MessageReader, ARepeatedChatMessagePairGivesTheMessageOncePerChat)
{
    for (const RepeatedPairs pairs :
         {RepeatedPairs::RealKeyNullChat, RepeatedPairs::NoKey, RepeatedPairs::UntypedMessageId}) {
        Paths paths;
        writeRepeatedJoinPairs(paths.messages, pairs, 300);
        writeAddressBook(paths.addressBook, AddressBookLayout::Newer, people());
        ConversationMap map;
        EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success);
        ASSERT_EQ(map.size(), 1u);
        EXPECT_EQ(texts(map.at(1)), (std::vector<std::string> {"repeated", "repeated"}))
            << "chat 2 and chat 1 (or no chat), case " << static_cast<int>(pairs);
    }
}

TEST(MessageStatement, TheReadersOwnStatementUnlessTheJoinCanRepeatAPair)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> write;
        const char* expected;
    };
    const Case cases[] = {
        {"the real schema", [](const std::string& path) { writeMessagesDatabase(path, conversations()); },
         statements::messages},
        {"rows without a chat",
         [](const std::string& path) { writeRepeatedJoinPairs(path, RepeatedPairs::RealKeyNullChat, 2); },
         statements::messagesOncePerChat},
        {"no unique index",
         [](const std::string& path) { writeRepeatedJoinPairs(path, RepeatedPairs::NoKey, 2); },
         statements::messagesOncePerChat},
        {"an untyped message_id",
         [](const std::string& path) { writeRepeatedJoinPairs(path, RepeatedPairs::UntypedMessageId, 2); },
         statements::messagesOncePerChat},
        {"no chat_message_join",
         [](const std::string& path) {
             SqliteWriter writer(path);
             writer.execute("CREATE TABLE message (text);");
             writer.commit();
         },
         statements::messages},
    };
    for (const Case& item : cases) {
        Paths paths;
        item.write(paths.messages);
        BackupDatabase database;
        ASSERT_EQ(database.open(paths.messages), SQLITE_OK);
        EXPECT_STREQ(messageStatement(database), item.expected) << item.name;
    }
}

struct ProgressLog
{
    std::vector<std::int32_t> positions;
    std::vector<std::int32_t> answers; // answer to the n-th report; 0 beyond the list

    MessageReadProgress progress(std::int32_t done, std::int32_t weight)
    {
        return {[this](std::int32_t position) {
                    positions.push_back(position);
                    return positions.size() <= answers.size() ? answers[positions.size() - 1] : 0;
                },
                done, weight};
    }
};

TEST(MessageReader, ReportsAFifthAQuarterAndTheWholeStep)
{
    Paths paths;
    writeMessagesDatabase(paths.messages, conversations());
    writeAddressBook(paths.addressBook, AddressBookLayout::Older, people());
    ProgressLog log;
    ConversationMap map;
    EXPECT_EQ(readMessages(log.progress(34, 11), paths.messages, paths.addressBook, map), 0)
        << "with a callback the answer to the last report is the result, not 1006";
    EXPECT_EQ(log.positions, (std::vector<std::int32_t> {36, 36, 45}));
    EXPECT_EQ(map.size(), 3u);
}

TEST(MessageReader, AStopAtTheFirstReportAddsNothingAndStillReportsTheEnd)
{
    Paths paths;
    writeMessagesDatabase(paths.messages, conversations());
    writeAddressBook(paths.addressBook, AddressBookLayout::Newer, people());
    ProgressLog log;
    log.answers = {2, 2};
    ConversationMap map;
    EXPECT_EQ(readMessages(log.progress(12, 20), paths.messages, paths.addressBook, map), result::Stopped);
    EXPECT_EQ(log.positions, (std::vector<std::int32_t> {16, 32}));
    EXPECT_TRUE(map.empty());
}

TEST(MessageReader, AStopAfterTheAddressBookStillGroupsTheMessages)
{
    Paths paths;
    writeMessagesDatabase(paths.messages, conversations());
    writeAddressBook(paths.addressBook, AddressBookLayout::Newer, people());
    ProgressLog log;
    log.answers = {0, 2, 2};
    ConversationMap map;
    EXPECT_EQ(readMessages(log.progress(12, 20), paths.messages, paths.addressBook, map), result::Stopped);
    EXPECT_EQ(map.size(), 3u);
}

TEST(MessageReader, AMessagesFileThatCannotOpenReportsOnlyTheEnd)
{
    Paths paths;
    ProgressLog log;
    ConversationMap map;
    EXPECT_EQ(readMessages(log.progress(12, 20), paths.folder / "absent.db", paths.addressBook, map),
              SQLITE_CANTOPEN)
        << "a database that could not be read is never reported as read";
    EXPECT_EQ(log.positions, (std::vector<std::int32_t> {32}));
    EXPECT_TRUE(map.empty());
}

} // namespace
} // namespace lumidex
