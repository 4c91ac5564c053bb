// Tests of the message reader on sms.db and AddressBook.sqlitedb fixtures with the real iOS
// tables.
#include "platform/ResultCodes.h"
#include "records/MessageReader.h"
#include "records/MessageStatement.h"
#include "records/ReaderStatements.h"
#include "records/TypedStreamText.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/HostileDatabases.h"
#include "tests/fixtures/MessagesDatabase.h"
#include "tests/fixtures/ScopedTimeZone.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <functional>

namespace lumidex {
namespace {

using namespace fixtures;

// Four contacts for the address book fixtures. Ann's phone text holds two numbers, and the first
// is handle 1; Zed holds that same handle alone. Since the tests expect "Ann Lee", the first
// matching contact wins. Carl's number lacks the spaces of handle 3, so it never matches that
// handle. The last contact has only an e-mail, and e-mail is never searched.
std::vector<AddressBookPerson> people()
{
    return {
        {.first = "Ann", .last = "Lee", .phone = "+447700900123 07700 900123", .email = "ann@example.com"},
        {.first = "Zed", .phone = "+447700900123"},
        {.first = "Carl", .phone = "+447700900456"},
        {.first = "No", .last = "Phone", .email = "bob@example.com"},
    };
}

// Builds the sms.db that several tests share. From it the reader yields four conversations: key 1
// (handle 1, chats 1 and 3), key 2 (handle 2), key -4 (group chat 4) and key 3 (handle 3).
// Messages 3 (NULL text, no body), 4 (empty text), 6 (handle 99 has no row) and 8 (in no chat)
// land in none of them.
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
    // Dates are Apple seconds: 600000000 is 2020-01-06 10:40:00 UTC. Message 2 at 599999000 is
    // 1000 seconds earlier, so it sorts before "Hello" although its ROWID is higher.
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

// folder is declared first because members initialise in declaration order, and both paths are
// built from it.
struct Paths
{
    TempFolder folder;
    std::string messages = folder / "sms.db";
    std::string addressBook = folder / "AddressBook.sqlitedb";
};

// Lists the texts in order, so one EXPECT_EQ can compare a whole conversation.
std::vector<std::string> texts(const std::vector<MessageRecord>& messages)
{
    std::vector<std::string> result;
    for (const MessageRecord& message : messages) {
        result.push_back(message.text);
    }
    return result;
}

// Unix seconds of 2012-01-01 12:00:00 UTC, and the same moment in Apple seconds.
constexpr std::int64_t newYearNoonUnix = 1325419200;
// 978307200 is the number of seconds from 1970-01-01 to 2001-01-01, so this value is 347112000.
constexpr std::int64_t newYearNoonApple = newYearNoonUnix - 978307200;

// SMS rows carry Unix-second dates, and the iOS 5 rows carry Apple-second dates. The test below
// reads row 1 as received, rows 2 and 3 as the user's, row 4 as two text parts, row 5 as having no
// text at all and row 6 as having no date.
std::vector<OldSmsMessage> oldConversations(bool withIMessages)
{
    std::vector<OldSmsMessage> messages = {
        {.rowId = 1, .address = "+447700900123", .text = "Hello", .date = newYearNoonUnix, .flags = 2},
        {.rowId = 2, .address = "+447700900123", .text = "Reply", .date = newYearNoonUnix + 60, .flags = 3},
        {.rowId = 3,
         .address = "+447700900123",
         .text = "not sent",
         .date = newYearNoonUnix + 120,
         .flags = 35},
        {.rowId = 4,
         .address = "+44 7700 900456",
         .date = newYearNoonUnix + 180,
         .textParts = {"part one", "part two"}},
        {.rowId = 5, .address = "+44 7700 900456", .date = newYearNoonUnix + 240},
        {.rowId = 6, .address = "+44 7700 900456", .text = "undated"},
    };
    if (withIMessages) {
        messages.push_back({.rowId = 7,
                            .text = "iMessage in",
                            .date = newYearNoonApple + 300,
                            .flags = 0,
                            .isMadrid = true,
                            .madridHandle = "bob@example.com",
                            .madridFlags = 12289});
        messages.push_back({.rowId = 8,
                            .text = "iMessage out",
                            .date = newYearNoonApple + 360,
                            .flags = 0,
                            .isMadrid = true,
                            .madridHandle = "bob@example.com",
                            .madridFlags = 36869});
    }
    return messages;
}

// The conversation whose messages come from `handle`; it fails the test when there is none.
const std::vector<MessageRecord>& conversationOf(const ConversationMap& map, const std::string& handle)
{
    // Finds a conversation by its first message's handle, so the test need not know which key the
    // reader chose.
    for (const auto& [key, messages] : map) {
        if (!messages.empty() && messages.front().handle == handle) {
            return messages;
        }
    }
    ADD_FAILURE() << "no conversation of " << handle;
    // A static empty vector keeps the returned reference valid after the failure. The caller's
    // following ASSERT on its texts then fails as well, so nothing past its end is indexed.
    static const std::vector<MessageRecord> none;
    return none;
}

// The sms.db of iOS 5 and earlier has no handle or chat tables: the reader's statement failed
// and not one message was shown.
TEST(MessageReader, TheAddressTableOfIos5AndEarlierIsReadByAddress)
{
    // Runs the same checks against both old layouts. Only iOS 5 adds the iMessage rows, hence
    // three conversations instead of two.
    for (const OldMessagesSchema schema : {OldMessagesSchema::Ios4, OldMessagesSchema::Ios5}) {
        const bool withIMessages = schema == OldMessagesSchema::Ios5;
        SCOPED_TRACE(withIMessages ? "iOS 5" : "iOS 4");
        Paths paths;
        writeOldMessagesDatabase(paths.messages, schema, oldConversations(withIMessages));
        writeAddressBook(paths.addressBook, AddressBookLayout::Older, people());

        ConversationMap map;
        EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success);
        ASSERT_EQ(map.size(), withIMessages ? 3u : 2u) << "one conversation per address";

        // The older address book layout still names this number.
        const std::vector<MessageRecord>& ann = conversationOf(map, "+447700900123");
        ASSERT_EQ(texts(ann), (std::vector<std::string> {"Hello", "Reply", "not sent"}));
        EXPECT_EQ(ann[0].isFromMe, 0);
        EXPECT_EQ(ann[1].isFromMe, 1);
        EXPECT_EQ(ann[2].isFromMe, 1) << "a send that failed is still the user's";
        // The date 1325419200 of row 1 is read as Unix seconds, which gives noon of 2012-01-01.
        EXPECT_EQ(ann[0].dateText, "2012-01-01 12:00:00") << "Unix seconds";
        EXPECT_EQ(ann[0].rowId, 1);
        for (const MessageRecord& message : ann) {
            EXPECT_EQ(message.handle, "+447700900123");
            EXPECT_EQ(message.handleId, ann.front().handleId);
            EXPECT_EQ(message.contactName, "Ann Lee");
            EXPECT_EQ(message.isDeleted, 0);
            EXPECT_EQ(message.isGroup, 0);
        }

        const std::vector<MessageRecord>& other = conversationOf(map, "+44 7700 900456");
        // Row 6 has no date, so it sorts first with an empty dateText. Row 4's two parts are
        // joined by a newline. Row 5 has neither text nor parts and is dropped.
        ASSERT_EQ(texts(other), (std::vector<std::string> {"undated", "part one\npart two"}))
            << "an MMS shows its text parts; a message without text stays out";
        EXPECT_EQ(other[0].dateText, "");
        // Different addresses get different handle ids, so the two conversations never merge.
        EXPECT_NE(other.front().handleId, ann.front().handleId);

        if (withIMessages) {
            const std::vector<MessageRecord>& bob = conversationOf(map, "bob@example.com");
            ASSERT_EQ(texts(bob), (std::vector<std::string> {"iMessage in", "iMessage out"}));
            EXPECT_EQ(bob[0].isFromMe, 0);
            EXPECT_EQ(bob[1].isFromMe, 1);
            // The date newYearNoonApple + 300 is read as Apple seconds: noon plus five minutes.
            EXPECT_EQ(bob[0].dateText, "2012-01-01 12:05:00") << "Apple seconds";
            EXPECT_EQ(bob[0].contactName, "");
        }
    }
}

TEST(MessageReader, GroupsNamedMessagesByHandleInDateOrder)
{
    Paths paths;
    writeMessagesDatabase(paths.messages, conversations());
    writeAddressBook(paths.addressBook, AddressBookLayout::Newer, people());

    ConversationMap map;
    EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success);

    // Keys 1, 2 and 3 are handle ROWIDs. Key -4 is group chat 4, kept apart from every handle key.
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(texts(map.at(1)), (std::vector<std::string> {"Reply", "Hello"}))
        << "two chats of one handle are one conversation, in date order";
    EXPECT_EQ(texts(map.at(2)), (std::vector<std::string> {"no date", "Hi Bob"})) << "no date sorts first";
    EXPECT_EQ(texts(map.at(-4)), (std::vector<std::string> {"Hi Bob"}))
        << "a message in two chats comes once per chat: here once in the group Family";
    EXPECT_EQ(texts(map.at(3)), (std::vector<std::string> {"Café ☕"}));

    const MessageRecord& reply = map.at(1).front();
    EXPECT_EQ(reply.isDeleted, 0);
    EXPECT_EQ(reply.isFromMe, 1);
    EXPECT_EQ(reply.rowId, 2);
    EXPECT_EQ(reply.handleId, 1);
    // 599999000 is 1000 seconds before 600000000 (10:40:00), hence 10:23:20.
    EXPECT_EQ(reply.dateText, "2020-01-06 10:23:20");
    EXPECT_EQ(reply.handle, "+447700900123");
    EXPECT_EQ(reply.contactName, "Ann Lee") << "the first contact whose phone text holds the handle";
    EXPECT_EQ(map.at(1).back().isFromMe, 0);
    EXPECT_EQ(map.at(2).front().dateText, "");
    EXPECT_EQ(map.at(2).front().contactName, "") << "e-mail columns are not searched";
    EXPECT_EQ(map.at(3).front().contactName, "") << "+44 7700 900456 is not +447700900456";
}

// Each case writes one message with the given date into a fresh database and checks its dateText.
TEST(MessageReader, TheLengthOfTheStoredDateChoosesSecondsOrNanoseconds)
{
    struct Case
    {
        SqlValue date;
        const char* dateText;
    };
    // 600000000000000000 has 18 digits, so it is read as nanoseconds; that is 600000000 seconds,
    // the same moment as the first case. 100000000000000 nanoseconds are 100000 seconds, which is
    // 1 day 3:46:40 after 2001-01-01. -600000000 lands before 2001. 600000000.7 gives the same
    // text as 600000000, because the fraction is dropped.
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
        // The address book is empty, so no name lookup touches the date check.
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

// With no address book the result is a failure code. All four conversations are still filled, just
// unnamed.
TEST(MessageReader, MissingAddressBookLeavesMessagesUnnamed)
{
    Paths paths;
    writeMessagesDatabase(paths.messages, conversations());
    ConversationMap map;
    EXPECT_NE(readMessages({}, paths.messages, paths.folder / "absent.sqlitedb", map), result::Success);
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(map.at(1).front().contactName, "");
}

// readMessages appends to the vectors already in the map and leaves any key it does not read
// untouched.
TEST(MessageReader, AddsToWhatTheMapHolds)
{
    Paths paths;
    writeMessagesDatabase(paths.messages, conversations());
    writeAddressBook(paths.addressBook, AddressBookLayout::Newer, people());
    ConversationMap map;
    // A default record that has only a text. Key 7 matches no handle in the database.
    MessageRecord earlier;
    earlier.text = "kept";
    map[1].push_back(earlier);
    map[7].push_back(earlier);
    EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success);
    // The read messages go after "kept" rather than being merged by date into what was already
    // there.
    EXPECT_EQ(texts(map.at(1)), (std::vector<std::string> {"kept", "Reply", "Hello"}));
    EXPECT_EQ(texts(map.at(7)), (std::vector<std::string> {"kept"}));
}

// Rows read in date order go to their conversations as they come, ties in the order read; rows
// out of date order are sorted. Either way a conversation the map holds already is added to.
TEST(MessageReader, ConversationsComeInDateOrderWhetherOrNotTheRowsDo)
{
    // In the first pass every date rises with the ROWID, and a1, b1 and a2 tie at 600000100. In
    // the second pass a2 moves to 600000150 and a3 to 600000050, so ROWID order no longer matches
    // date order.
    for (const bool rowsInDateOrder : {true, false}) {
        MessagesDatabase database;
        database.handles = {{.rowId = 1, .id = "+447700900123"}, {.rowId = 2, .id = "bob@example.com"}};
        database.chats = {
            {.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}},
            {.rowId = 2, .chatIdentifier = "bob@example.com", .handleIds = {2}},
        };
        database.messages = {
            {.rowId = 1, .text = "a1", .handleId = 1, .date = 600000100, .chatIds = {1}},
            {.rowId = 2, .text = "b1", .handleId = 2, .date = 600000100, .chatIds = {2}},
            {.rowId = 3,
             .text = "a2",
             .handleId = 1,
             .date = rowsInDateOrder ? 600000100 : 600000150,
             .chatIds = {1}},
            {.rowId = 4, .text = "b2", .handleId = 2, .date = 600000200, .chatIds = {2}},
            {.rowId = 5,
             .text = "a3",
             .handleId = 1,
             .date = rowsInDateOrder ? 600000300 : 600000050,
             .chatIds = {1}},
        };
        Paths paths;
        writeMessagesDatabase(paths.messages, database);
        writeAddressBook(paths.addressBook, AddressBookLayout::Newer, people());
        ConversationMap map;
        MessageRecord earlier;
        earlier.text = "kept";
        // The prefilled key 2 must keep "kept" in front in both passes.
        map[2].push_back(earlier);
        EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success);
        // Rows out of order: a3 (600000050) comes first, then a1 (600000100), then a2 (600000150).
        // Rows in order: the tie between a1 and a2 keeps ROWID order.
        const std::vector<std::string> first = rowsInDateOrder ? std::vector<std::string> {"a1", "a2", "a3"}
                                                               : std::vector<std::string> {"a3", "a1", "a2"};
        EXPECT_EQ(texts(map.at(1)), first) << rowsInDateOrder;
        EXPECT_EQ(texts(map.at(2)), (std::vector<std::string> {"kept", "b1", "b2"})) << rowsInDateOrder;
    }
}

// Two million join rows for one message once put it two million times into its conversation: a
// message comes once per distinct chat, however the table lets a pair repeat.
TEST(MessageReader, ARepeatedChatMessagePairGivesTheMessageOncePerChat)
{
    // Three fixtures whose join table can repeat a message-chat pair: a real key with NULL chats,
    // no unique key, and an untyped message_id. However many pairs are written, the one message
    // yields exactly two records.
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

// messageStatement inspects the database to choose its statement. It uses the plain join statement
// when the join table cannot repeat a pair, or when the table is absent. It uses the once-per-chat
// statement for each fixture where a pair can repeat.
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
             // A message table with no chat_message_join at all still gets the plain statement.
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
        // EXPECT_STREQ compares text, so the returned statement only has to match one of the two
        // constants character for character.
        EXPECT_STREQ(messageStatement(database), item.expected) << item.name;
    }
}

// Records each position reported through the callback and answers each report from a scripted
// list.
struct ProgressLog
{
    std::vector<std::int32_t> positions;
    std::vector<std::int32_t> answers; // answer to the n-th report; 0 beyond the list

    // done and weight go straight into the progress. In the tests below, the reader reports
    // positions from done up to done + weight.
    MessageReadProgress progress(std::int32_t done, std::int32_t weight)
    {
        // The position is pushed first, so after n reports positions.size() is n and answers[n -
        // 1] answers the n-th report. The lambda captures this, so the log must outlive the
        // returned progress.
        return {[this](std::int32_t position) {
                    positions.push_back(position);
                    return positions.size() <= answers.size() ? answers[positions.size() - 1] : 0;
                },
                done, weight};
    }
};

// With done 34 and weight 11 the reports are 34 + 11/5 = 36.2 → 36, then 34 + 11/4 = 36.75 → 36,
// then 34 + 11 = 45, so fractions are dropped. Every answer is 0, and that answer to the last
// report is what readMessages returns.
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
    EXPECT_EQ(map.size(), 4u);
}

// The first answer, 2, stops the read at 12 + 20/5 = 16, before anything enters the map. The end,
// 12 + 20 = 32, is still reported, and the result is Stopped.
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

// The first report is answered 0 and the second 2. The map still ends with all four conversations,
// so a stop at that point still lets the messages already read be grouped.
TEST(MessageReader, AStopAfterTheAddressBookStillGroupsTheMessages)
{
    Paths paths;
    writeMessagesDatabase(paths.messages, conversations());
    writeAddressBook(paths.addressBook, AddressBookLayout::Newer, people());
    ProgressLog log;
    log.answers = {0, 2, 2};
    ConversationMap map;
    EXPECT_EQ(readMessages(log.progress(12, 20), paths.messages, paths.addressBook, map), result::Stopped);
    EXPECT_EQ(map.size(), 4u);
}

// Nothing opens, so only the end (12 + 20 = 32) is reported, and SQLite's open error is returned
// instead of any callback answer.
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

// iOS 16 and later keep many texts only in attributedBody, with text NULL: such messages were
// dropped. A body that cannot be read gives a clear placeholder, never its bytes.
TEST(MessageReader, AMessageWithoutTextTakesTheStringOfItsAttributedBody)
{
    using namespace std::string_literals;
    // One archive holding "from the body", shared by several cases; one case cuts it short,
    // keeping it only up to four bytes into that string.
    const std::string archive = typedStreamArchive("from the body");
    struct Case
    {
        const char* name;
        SqlValue text;
        SqlValue body;
        std::vector<std::string> expected;
    };
    // The placeholder text the reader stores for a body it cannot decode.
    const std::string unreadable(unreadableMessageText);
    // A text that is NULL or empty falls back to the body, and a non-empty text wins over it. A
    // body that is absent, empty or holds an empty string adds no message. A non-archive, a
    // cut-short archive, or a body stored as text or as a number adds the placeholder. Invalid
    // UTF-8 becomes U+FFFD (EF BF BD), and a NUL ends the text.
    const Case cases[] = {
        {"text NULL", sqlNull, SqlBlob {archive}, {"from the body"}},
        {"empty text", "", SqlBlob {archive}, {"from the body"}},
        {"a text wins over its body", "the text", SqlBlob {typedStreamArchive("other")}, {"the text"}},
        {"mutable classes", sqlNull, SqlBlob {typedStreamArchive("mutable", true)}, {"mutable"}},
        {"a long text",
         sqlNull,
         SqlBlob {typedStreamArchive(std::string(40000, 'x'))},
         {std::string(40000, 'x')}},
        {"invalid UTF-8 is repaired",
         sqlNull,
         SqlBlob {typedStreamArchive("a\xff"
                                     "b")},
         {"a\xEF\xBF\xBD"
          "b"}},
        {"a NUL ends the text as in the text column",
         sqlNull,
         SqlBlob {typedStreamArchive("ab\0cd"s)},
         {"ab"}},
        {"no body", sqlNull, sqlNull, {}},
        {"an empty body", sqlNull, SqlBlob {""}, {}},
        {"a body holding an empty string", sqlNull, SqlBlob {typedStreamArchive("")}, {}},
        {"not an archive", sqlNull, SqlBlob {"\x00\x01\x02 garbage"s}, {unreadable}},
        {"a truncated archive",
         sqlNull,
         SqlBlob {archive.substr(0, archive.find("from the body") + 4)},
         {unreadable}},
        {"a body stored as text", sqlNull, "plain words", {unreadable}},
        {"a body stored as a number", sqlNull, std::int64_t {42}, {unreadable}},
    };
    for (const Case& item : cases) {
        Paths paths;
        MessagesDatabase database;
        database.handles = {{.rowId = 1, .id = "+447700900123"}};
        database.chats = {{.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}}};
        // The dated message "before" comes first, so each case's message must land after it in the
        // same conversation. Cases that expect nothing leave only "before".
        database.messages = {
            {.rowId = 1, .text = "before", .handleId = 1, .date = 600000000},
            {.rowId = 2, .text = item.text, .handleId = 1, .date = 600000001, .attributedBody = item.body},
        };
        writeMessagesDatabase(paths.messages, database);
        writeAddressBook(paths.addressBook, AddressBookLayout::Newer, people());
        ConversationMap map;
        EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success) << item.name;
        ASSERT_EQ(map.size(), 1u) << item.name;
        std::vector<std::string> expected = {"before"};
        expected.insert(expected.end(), item.expected.begin(), item.expected.end());
        EXPECT_EQ(texts(map.at(1)), expected) << item.name;
        // Where no message is added, back() is "before", which is also from Ann, so this check
        // holds in every case.
        EXPECT_EQ(map.at(1).back().contactName, "Ann Lee") << item.name;
    }
}

// Without the column the reader's own statement runs as it always did.
TEST(MessageStatement, ColumnsAreAddedOnlyWhereTheDatabaseHasThem)
{
    // One database is reused, and only its schema changes between cases.
    MessagesDatabase withGroup = conversations();
    struct Case
    {
        MessagesSchema schema;
        bool attributedBody;
        bool groups;
    };
    // attributedBody is missing only under WithoutAttributedBody. Without chat_handle_join or
    // display_name, no chat column and no group are found.
    const Case cases[] = {
        {MessagesSchema::Full, true, true},
        {MessagesSchema::WithoutAttributedBody, false, true},
        {MessagesSchema::WithoutChatHandleJoin, true, false},
        {MessagesSchema::WithoutChatDisplayName, true, false},
    };
    for (const Case& item : cases) {
        Paths paths;
        withGroup.schema = item.schema;
        writeMessagesDatabase(paths.messages, withGroup);
        BackupDatabase database;
        ASSERT_EQ(database.open(paths.messages), SQLITE_OK);
        const MessageQuery query = messageQuery(database);
        EXPECT_EQ(query.attributedBodyColumn >= 0, item.attributedBody) << static_cast<int>(item.schema);
        EXPECT_EQ(query.chatColumn >= 0, item.groups) << static_cast<int>(item.schema);
        // Chat 4 is the only chat with two handles, hence a single group.
        EXPECT_EQ(query.groups.chats.size(), item.groups ? 1u : 0u);
        // Whatever columns are added, the statement starts with the same eight, so their positions
        // stay fixed. An added column gets its own index, negative when the database lacks it.
        EXPECT_EQ(query.statement.rfind(statements::messageColumns, 0), 0u) << "the same eight columns first";
    }

    Paths paths;
    MessagesDatabase plain = conversations();
    plain.schema = MessagesSchema::WithoutAttributedBody;
    plain.chats.pop_back(); // chat 5 is one-to-one; chat 4, the group, stays
    plain.chats.erase(plain.chats.begin() + 3);
    writeMessagesDatabase(paths.messages, plain);
    BackupDatabase database;
    ASSERT_EQ(database.open(paths.messages), SQLITE_OK);
    // With no body column and no group, messageQuery yields exactly the reader's own statement.
    EXPECT_EQ(messageQuery(database).statement, statements::messages) << "no body column and no group";
}

// Each full statement is three pieces joined together, and the two differ only in the middle
// piece, which picks the message-chat pairs.
TEST(MessageStatement, ThePiecesMakeTheReadersOwnStatements)
{
    EXPECT_EQ(std::string(statements::messageColumns) + statements::messagePairsFromJoin +
                  statements::messageJoins,
              statements::messages);
    EXPECT_EQ(std::string(statements::messageColumns) + statements::messagePairsOncePerChat +
                  statements::messageJoins,
              statements::messagesOncePerChat);
}

// Chat 7 is a group of handles 2 and 1 with no display name. Chat 8 is "Book club" with handles 1
// and 3. Handle 0 marks the user's own rows. Row 6 has only an attributedBody. Row 7 is the
// user's, in one-to-one chat 1.
MessagesDatabase groupChats()
{
    MessagesDatabase database;
    database.handles = {
        {.rowId = 1, .id = "+447700900123"},
        {.rowId = 2, .id = "bob@example.com", .service = "iMessage"},
        {.rowId = 3, .id = "+447700900456"},
    };
    database.chats = {
        {.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}},
        {.rowId = 7, .chatIdentifier = "chat100", .handleIds = {2, 1}},
        {.rowId = 8, .chatIdentifier = "chat200", .displayName = "Book club", .handleIds = {1, 3}},
    };
    database.messages = {
        {.rowId = 1, .text = "one to one", .handleId = 1, .date = 600000000, .chatIds = {1}},
        {.rowId = 2, .text = "Ann in the group", .handleId = 1, .date = 600000100, .chatIds = {7}},
        {.rowId = 3,
         .text = "mine in the group",
         .handleId = 0,
         .date = 600000200,
         .isFromMe = 1,
         .chatIds = {7}},
        {.rowId = 4, .text = "Bob in the group", .handleId = 2, .date = 600000050, .chatIds = {7}},
        {.rowId = 5, .text = "Carl at the club", .handleId = 3, .date = 600000300, .chatIds = {8}},
        {.rowId = 6,
         .text = sqlNull,
         .handleId = 0,
         .date = 600000400,
         .isFromMe = 1,
         .chatIds = {8},
         .attributedBody = SqlBlob {typedStreamArchive("my body at the club")}},
        {.rowId = 7,
         .text = "mine, in no group",
         .handleId = 0,
         .date = 600000500,
         .isFromMe = 1,
         .chatIds = {1}},
    };
    return database;
}

// A group's messages used to land in each sender's one-to-one conversation, and the user's own
// messages in it (handle_id 0) were dropped.
TEST(MessageReader, AGroupChatIsAConversationOfItsOwnWithEveryMessage)
{
    Paths paths;
    writeMessagesDatabase(paths.messages, groupChats());
    writeAddressBook(paths.addressBook, AddressBookLayout::Newer, people());
    ConversationMap map;
    EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success);

    // The keys are 1, -7 and -8. Row 7 has handle 0 in a one-to-one chat and stays out. Handle 3
    // gets no conversation because its only message is in group 8.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(texts(map.at(1)), (std::vector<std::string> {"one to one"}))
        << "one-to-one as before: without its handle the user's message stays out";
    // The group is sorted by date: Bob at 600000050, Ann at 600000100, the user at 600000200.
    EXPECT_EQ(texts(map.at(-7)),
              (std::vector<std::string> {"Bob in the group", "Ann in the group", "mine in the group"}));
    EXPECT_EQ(texts(map.at(-8)), (std::vector<std::string> {"Carl at the club", "my body at the club"}));
    for (const MessageRecord& message : map.at(-7)) {
        EXPECT_EQ(message.isGroup, 1);
        // Every group message carries the group key as its handleId, while its handle stays the
        // sender's.
        EXPECT_EQ(message.handleId, -7);
        EXPECT_EQ(message.chatName, "Ann Lee, bob@example.com")
            << "members by handle ROWID, named where matched";
    }
    EXPECT_EQ(map.at(-7)[0].handle, "bob@example.com") << "each message keeps its sender";
    EXPECT_EQ(map.at(-7)[1].contactName, "Ann Lee");
    EXPECT_EQ(map.at(-7)[2].handle, "");
    EXPECT_EQ(map.at(-7)[2].isFromMe, 1);
    EXPECT_EQ(map.at(-8).front().chatName, "Book club") << "the display name when set";
    EXPECT_EQ(map.at(1).front().isGroup, 0);
    EXPECT_EQ(map.at(1).front().chatName, "");
}

// Without chat_handle_join or display_name, groups are not detected. Group messages fall back to
// their sender's conversation under the handle ROWID. Rows with handle 0 (3, 6 and 7) go nowhere.
TEST(MessageReader, WithoutTheGroupTablesMessagesAreGroupedAsBefore)
{
    for (const MessagesSchema schema :
         {MessagesSchema::WithoutChatHandleJoin, MessagesSchema::WithoutChatDisplayName}) {
        Paths paths;
        MessagesDatabase database = groupChats();
        database.schema = schema;
        writeMessagesDatabase(paths.messages, database);
        writeAddressBook(paths.addressBook, AddressBookLayout::Newer, people());
        ConversationMap map;
        EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success);
        ASSERT_EQ(map.size(), 3u);
        EXPECT_EQ(texts(map.at(1)), (std::vector<std::string> {"one to one", "Ann in the group"}));
        EXPECT_EQ(texts(map.at(2)), (std::vector<std::string> {"Bob in the group"}));
        EXPECT_EQ(texts(map.at(3)), (std::vector<std::string> {"Carl at the club"}));
    }
}

// Handle ROWIDs of a hostile database may be negative or the chat ROWID no plain number: a
// group never shares a key with a handle or another group.
TEST(MessageReader, GroupKeysNeverMeetHandleKeys)
{
    // The cases pair negative handle ROWIDs with chat ROWIDs that are 0, negative or beyond 32
    // bits. The reader must still give three distinct keys, one message each.
    struct Case
    {
        const char* name;
        std::int64_t handleRowId;
        std::int64_t groupRowId;
    };
    const Case cases[] = {
        {"a negative handle ROWID equal to the negated chat", -7, 7},
        {"a chat ROWID of 0", 1, 0},
        {"a negative chat ROWID", 1, -1},
        {"a chat ROWID beyond 32 bits", 1, 5'000'000'000},
    };
    for (const Case& item : cases) {
        Paths paths;
        MessagesDatabase database;
        database.handles = {{.rowId = item.handleRowId, .id = "+447700900123"},
                            {.rowId = 2, .id = "+447700900456"}};
        database.chats = {
            {.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {item.handleRowId}},
            {.rowId = item.groupRowId, .chatIdentifier = "chat1", .handleIds = {item.handleRowId, 2}},
            {.rowId = 9,
             .chatIdentifier = "chat9",
             .displayName = "ninth",
             .handleIds = {item.handleRowId, 2}},
        };
        database.messages = {
            {.rowId = 1, .text = "alone", .handleId = item.handleRowId, .date = 600000000, .chatIds = {1}},
            {.rowId = 2,
             .text = "grouped",
             .handleId = item.handleRowId,
             .date = 600000001,
             .chatIds = {item.groupRowId}},
            {.rowId = 3, .text = "ninth", .handleId = 2, .date = 600000002, .chatIds = {9}},
        };
        writeMessagesDatabase(paths.messages, database);
        writeAddressBook(paths.addressBook, AddressBookLayout::Newer, {});
        ConversationMap map;
        EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success) << item.name;
        // One key for "alone", one for the chat under test and one for chat 9.
        ASSERT_EQ(map.size(), 3u) << item.name;
        for (const auto& [key, messages] : map) {
            EXPECT_EQ(messages.size(), 1u) << item.name << ", key " << key;
            // Exactly the messages other than "alone" are flagged as group messages.
            EXPECT_EQ(messages.front().isGroup != 0, messages.front().text != "alone") << item.name;
        }
    }
}

TEST(MessageReader, AGroupNameIsCutToItsLimit)
{
    Paths paths;
    MessagesDatabase database = groupChats();
    // The name is maxGroupNameBytes - 1 bytes of 'n' followed by the two-byte é. The é would cross
    // the limit, so the cut falls before it, leaving maxGroupNameBytes - 1 bytes.
    database.chats[2].displayName = std::string(maxGroupNameBytes - 1, 'n') + "é" + std::string(100000, 'x');
    // Adds 390 members (handles 10 to 399) to chat 7, numbered "+44770090" followed by 1000 +
    // handle; handle 10 gives +447700901010. Joined together, their names far exceed the limit.
    for (std::int64_t handle = 10; handle < 400; ++handle) {
        database.handles.push_back({.rowId = handle, .id = "+44770090" + std::to_string(1000 + handle)});
        database.chats[1].handleIds.push_back(handle);
    }
    writeMessagesDatabase(paths.messages, database);
    writeAddressBook(paths.addressBook, AddressBookLayout::Newer, people());
    ConversationMap map;
    EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success);
    EXPECT_EQ(map.at(-8).front().chatName, std::string(maxGroupNameBytes - 1, 'n'))
        << "a character is never cut in two";
    const std::string& members = map.at(-7).front().chatName;
    EXPECT_LE(members.size(), maxGroupNameBytes);
    // Members follow handle ROWID order: 1 (named Ann Lee), 2, then 10, 11 and so on.
    EXPECT_EQ(members.rfind("Ann Lee, bob@example.com, +447700901010, +447700901011", 0), 0u);
}

// Runs `sql` on a fixture database that has been written.
void alterDatabase(const std::string& path, const std::string& sql)
{
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    // sqlite3_exec sets error to a message allocated by SQLite. It is printed on failure and then
    // released by sqlite3_free, which also accepts NULL.
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(database);
}

// NULLs, wrong types and dangling rows in the group tables, and a body beyond the cap: a name or
// a placeholder, never a crash or a lost message.
TEST(MessageReader, HostileGroupTablesAndBodiesGiveNamesOrPlaceholders)
{
    // Each case alters groupChats with one SQL statement. It then expects chat 7's group name or,
    // when the expected name is empty, no group 7 at all.
    struct Case
    {
        const char* name;
        std::string sql;
        std::string groupName; // of chat 7; "" when it is no group
    };
    // The number 42 is read as the text "42". The blob 41 FF 42 is repaired to A, U+FFFD, B. Join
    // rows pointing at a missing handle, a NULL handle or a NULL chat are ignored. A deleted chat
    // row still leaves a group named from its join rows.
    const Case cases[] = {
        {"display name NULL", "UPDATE chat SET display_name = NULL WHERE ROWID = 7;",
         "Ann Lee, bob@example.com"},
        {"display name a number", "UPDATE chat SET display_name = 42 WHERE ROWID = 7;", "42"},
        {"display name a blob of invalid UTF-8", "UPDATE chat SET display_name = X'41FF42' WHERE ROWID = 7;",
         "A\xEF\xBF\xBD"
         "B"},
        {"a member without a handle row", "INSERT INTO chat_handle_join VALUES (7, 99);",
         "Ann Lee, bob@example.com"},
        {"a member with a NULL handle", "INSERT INTO chat_handle_join VALUES (7, NULL);",
         "Ann Lee, bob@example.com"},
        {"rows without a chat", "INSERT INTO chat_handle_join VALUES (NULL, 1), (NULL, 2);",
         "Ann Lee, bob@example.com"},
        {"no chat row", "DELETE FROM chat WHERE ROWID = 7;", "Ann Lee, bob@example.com"},
        {"one member left", "DELETE FROM chat_handle_join WHERE chat_id = 7 AND handle_id = 2;", ""},
        {"a body beyond the cap",
         "UPDATE message SET attributedBody = zeroblob(" + std::to_string(maxTypedStreamBytes + 1) +
             ") WHERE ROWID = 6;",
         "Ann Lee, bob@example.com"},
    };
    for (const Case& item : cases) {
        Paths paths;
        writeMessagesDatabase(paths.messages, groupChats());
        alterDatabase(paths.messages, item.sql);
        writeAddressBook(paths.addressBook, AddressBookLayout::Newer, people());
        ConversationMap map;
        EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success) << item.name;
        std::size_t count = 0;
        for (const auto& [key, messages] : map) {
            count += messages.size();
        }
        // With one member left, chat 7 is no longer a group. Rows 2 and 4 join their senders'
        // conversations, and the user's row 3 drops out, so five messages remain.
        if (item.groupName.empty()) {
            EXPECT_EQ(map.count(-7), 0u) << item.name;
            EXPECT_EQ(count, 5u) << item.name << ": the user's message in chat 7 has no handle now";
            continue;
        }
        // The six are "one to one", three in group 7 and two in group 8; row 7 is out in every
        // case.
        EXPECT_EQ(count, 6u) << item.name;
        ASSERT_EQ(map.count(-7), 1u) << item.name;
        EXPECT_EQ(map.at(-7).front().chatName, item.groupName) << item.name;
        // Row 6's body of maxTypedStreamBytes + 1 zero bytes is over the cap and becomes the
        // placeholder. Otherwise it decodes to its own text.
        EXPECT_EQ(map.at(-8).back().text,
                  item.sql.find("zeroblob") != std::string::npos ? std::string(unreadableMessageText)
                                                                 : "my body at the club")
            << item.name;
    }
}

// The order by message only where an index serves it; without one SQLite would sort every row.
TEST(MessageStatement, GroupChatsAreReadInMessageOrderOnlyThroughAnIndex)
{
    for (const bool index : {true, false}) {
        Paths paths;
        writeMessagesDatabase(paths.messages, groupChats());
        if (!index) {
            // Drops the index that decides whether the statement orders group chats by message.
            alterDatabase(paths.messages, "DROP INDEX chat_message_join_idx_message_id_only;");
        }
        {
            BackupDatabase database;
            ASSERT_EQ(database.open(paths.messages), SQLITE_OK);
            const std::string statement = messageQuery(database).statement;
            // The statement ends with the message-order clause exactly when the index exists.
            EXPECT_EQ(statement.ends_with(statements::messagesInMessageOrder), index) << statement;
        }
        writeAddressBook(paths.addressBook, AddressBookLayout::Newer, people());
        ConversationMap map;
        EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success);
        // With or without the index, the group's messages come out in date order.
        EXPECT_EQ(texts(map.at(-7)),
                  (std::vector<std::string> {"Bob in the group", "Ann in the group", "mine in the group"}));
    }
}

// Dates are shown in the local time of their moment, summer time included.
TEST(MessageReader, DatesAreLocalTimeWithDaylightSaving)
{
    // A POSIX TZ string: CET is one hour ahead of UTC. CEST runs from the last Sunday of March to
    // the last Sunday of October at 03:00. The zone holds only for this test's scope.
    const ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    Paths paths;
    MessagesDatabase database;
    database.handles = {{.rowId = 1, .id = "+447700900123"}};
    database.chats = {{.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}}};
    // 615000000 Apple seconds, stored here as nanoseconds, is 15000000 seconds after the first
    // date, which is 2020-06-28 01:20:00 UTC.
    database.messages = {
        {.rowId = 1, .text = "winter, seconds", .handleId = 1, .date = 600000000},
        {.rowId = 2,
         .text = "summer, nanoseconds",
         .handleId = 1,
         .date = std::int64_t {615000000} * 1000000000},
        {.rowId = 3, .text = "no date", .handleId = 1, .date = sqlNull},
    };
    writeMessagesDatabase(paths.messages, database);
    writeAddressBook(paths.addressBook, AddressBookLayout::Newer, {});
    ConversationMap map;
    EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success);
    ASSERT_EQ(map.at(1).size(), 3u);
    // The undated message sorts first, with an empty text.
    EXPECT_EQ(map.at(1)[0].dateText, "");
    EXPECT_EQ(map.at(1)[1].dateText, "2020-01-06 11:40:00") << "10:40 UTC in winter is one hour ahead";
    EXPECT_EQ(map.at(1)[2].dateText, "2020-06-28 03:20:00") << "01:20 UTC in summer is two hours ahead";
}

} // namespace
} // namespace lumidex
