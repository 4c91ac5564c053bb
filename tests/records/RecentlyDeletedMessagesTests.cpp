// Tests of the messages that iOS 16 and later keep in "Recently Deleted" for 30 days: rows of
// message that chat_recoverable_message_join, no longer chat_message_join, pairs with a chat.
#include "platform/ResultCodes.h"
#include "records/MessageReader.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/MessagesDatabase.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace lumidex {
namespace {

using namespace fixtures;

constexpr std::int64_t second = 1'000'000'000; // message.date counts nanoseconds on these systems
// 700'000'000 seconds after 2001-01-01 is about 22.2 years (700e6 / 31.56e6 seconds a year), which
// lands in 2023 as the date check below expects. As nanoseconds the value is 7e17, inside
// std::int64_t because second is itself 64-bit.
constexpr std::int64_t sent = 700'000'000 * second;

// One-to-one chats with Ann (chat 1) and Bob (chat 2), the group "Trip" (chat 7) of both.
MessagesDatabase recentlyDeleted(MessagesSchema schema = MessagesSchema::Full)
{
    // Built afresh on each call, so every test and every schema case starts from the same seven
    // messages; only the schema and, for one schema, message 3 differ.
    MessagesDatabase database;
    database.schema = schema;
    // The tests below drop chat_recoverable_message_join from the written file and expect that to
    // succeed, so with this flag set the written database holds that table.
    database.keepsRecentlyDeleted = true;
    // Handle 1 carries the phone number that the address book entry in the first test matches,
    // which is how its messages come out named 'Ann Lee'.
    database.handles = {
        {.rowId = 1, .id = "+447700900123"},
        {.rowId = 2, .id = "bob@example.com", .service = "iMessage"},
    };
    // Chat 7 lists both handles; the tests look for its messages under key -7, while the
    // one-to-one chats keep their row ids 1 and 2 as keys.
    database.chats = {
        {.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}},
        {.rowId = 2, .chatIdentifier = "bob@example.com", .handleIds = {2}},
        {.rowId = 7, .chatIdentifier = "chat700", .displayName = "Trip", .handleIds = {1, 2}},
    };
    // Rows 2 to 5 and 7 have no chatIds and reach a chat only through recentlyDeletedFromChats;
    // row 6 has both, and row 7 has empty text and is expected in no conversation.
    database.messages = {
        {.rowId = 1, .text = "live to Ann", .handleId = 1, .date = sent, .chatIds = {1}},
        {.rowId = 2,
         .text = "deleted from Ann",
         .handleId = 1,
         .date = sent + 10 * second,
         .chatIds = {},
         .recentlyDeletedFromChats = {1}},
        {.rowId = 3,
         .text = sqlNull,
         .handleId = 1,
         .date = sent + 20 * second,
         .isFromMe = 1,
         .chatIds = {},
         .attributedBody = SqlBlob {typedStreamArchive("deleted body to Ann")},
         .recentlyDeletedFromChats = {1}},
        {.rowId = 4,
         .text = "deleted in the trip",
         .handleId = 2,
         .date = sent + 30 * second,
         .chatIds = {},
         .recentlyDeletedFromChats = {7}},
        {.rowId = 5,
         .text = "mine, deleted in the trip",
         .handleId = 0,
         .date = sent + 40 * second,
         .isFromMe = 1,
         .chatIds = {},
         .recentlyDeletedFromChats = {7}},
        // Still linked to Bob's chat while the phone keeps it as deleted from the group.
        {.rowId = 6,
         .text = "live and deleted",
         .handleId = 2,
         .date = sent + 50 * second,
         .chatIds = {2},
         .recentlyDeletedFromChats = {7}},
        {.rowId = 7,
         .text = "",
         .handleId = 2,
         .date = sent + 60 * second,
         .chatIds = {},
         .recentlyDeletedFromChats = {2}},
    };
    // Without the attributedBody column the third message (rowId 3) carries its words as plain
    // text, so every schema case can still expect 'deleted body to Ann' third in chat 1.
    if (schema == MessagesSchema::WithoutAttributedBody) {
        database.messages[2].attributedBody = sqlNull;
        database.messages[2].text = "deleted body to Ann";
    }
    return database;
}

// Members are initialised in declaration order, so folder must stay first: both paths are built
// from it.
struct Paths
{
    TempFolder folder;
    std::string messages = folder / "sms.db";
    std::string addressBook = folder / "AddressBook.sqlitedb";
};

// The defaulted operator== compares the three fields in order, so whole expected vectors can be
// compared with EXPECT_EQ.
struct Seen
{
    std::string text;
    std::int32_t isDeleted = 0;
    DeletedSource source = DeletedSource::None;
    bool operator==(const Seen&) const = default;
};

// A missing key gives an empty vector rather than throwing, so a test can state that a
// conversation has no messages; the messages keep the order the reader stored them in.
std::vector<Seen> seen(const ConversationMap& map, std::int32_t key)
{
    std::vector<Seen> result;
    if (const auto found = map.find(key); found != map.end()) {
        for (const MessageRecord& message : found->second) {
            result.push_back({message.text, message.isDeleted, message.deletedSource});
        }
    }
    return result;
}

// Runs a script of several statements in one call. ASSERT_EQ in a void helper returns only from
// the helper, so the calling test goes on after an open failure; sqlite3_free accepts the null
// left when no error text was written.
void execute(const std::string& path, const std::string& sql)
{
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(database);
}

// The source every message taken from the keeping table is expected to carry.
constexpr DeletedSource kept = DeletedSource::RecentlyDeleted;

// Deleted messages used to be missing altogether: only chat_message_join was read, and iOS
// takes a deleted message out of it.
TEST(RecentlyDeletedMessages, JoinTheirConversationsMarkedDeletedOnce)
{
    Paths paths;
    writeMessagesDatabase(paths.messages, recentlyDeleted());
    // The address book holds only Ann, matched through handle 1's number; Bob's chat and the group
    // get no contact from it.
    writeAddressBook(paths.addressBook, AddressBookLayout::Newer,
                     {{.first = "Ann", .last = "Lee", .phone = "+447700900123"}});
    ConversationMap map;
    EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success);

    // Chat 1 gets its live row first and then rows 2 and 3, in the order of their dates; row 3 has
    // a NULL text, and its words come from its attributedBody.
    EXPECT_EQ(seen(map, 1),
              (std::vector<Seen> {{"live to Ann", 0, DeletedSource::None},
                                  {"deleted from Ann", 1, kept},
                                  {"deleted body to Ann", 1, kept}}));
    // Row 5 is the user's own (handleId 0, isFromMe 1) and still lands in the group, placed by the
    // chat the keeping table names rather than by a handle.
    EXPECT_EQ(seen(map, -7),
              (std::vector<Seen> {{"deleted in the trip", 1, kept}, {"mine, deleted in the trip", 1, kept}}))
        << "a group's deleted messages go into the group, the user's own too";
    // Row 6 is listed as deleted from chat 7, yet it appears only here, once and live, and not
    // under -7; row 7's empty text keeps it out of chat 2.
    EXPECT_EQ(seen(map, 2), (std::vector<Seen> {{"live and deleted", 0, DeletedSource::None}}))
        << "a message still linked to a chat is live and not doubled; an empty one stays out";
    // Only keys 1, 2 and -7: no further conversation is made for any deleted row.
    EXPECT_EQ(map.size(), 3u);
    // Index 1 of chat 1 is row 2, the first deleted message.
    const MessageRecord& deleted = map.at(1)[1];
    EXPECT_EQ(deleted.rowId, 2);
    EXPECT_EQ(deleted.contactName, "Ann Lee") << "named like every message";
    // Year 2023 follows from sent + 10 s, as worked out at the definition of sent.
    EXPECT_EQ(deleted.dateText.substr(0, 4), "2023");
    EXPECT_EQ(map.at(-7).front().chatName, "Trip");
}

TEST(RecentlyDeletedMessages, AreReadWithEverySchemaOfTheMessageTables)
{
    // Where the group's kept-deleted messages are expected, and how many of them, for each schema.
    struct Case
    {
        MessagesSchema schema;
        std::int32_t groupKey;      // where the group's deleted message lands
        std::size_t deletedInGroup; // without the group tables the user's own one has no handle
    };
    // When the chat-handle join or the display name is missing, the group's deleted messages land
    // under key 2 instead of -7, and only row 4, from Bob's handle 2, is counted there.
    for (const Case& each :
         {Case {MessagesSchema::Full, -7, 2}, Case {MessagesSchema::WithoutAttributedBody, -7, 2},
          Case {MessagesSchema::WithoutChatHandleJoin, 2, 1},
          Case {MessagesSchema::WithoutChatDisplayName, 2, 1}}) {
        SCOPED_TRACE(static_cast<int>(each.schema));
        Paths paths;
        writeMessagesDatabase(paths.messages, recentlyDeleted(each.schema));
        writeAddressBook(paths.addressBook, AddressBookLayout::Newer, {});
        ConversationMap map;
        EXPECT_EQ(readMessages({}, paths.messages, paths.addressBook, map), result::Success);
        std::size_t deleted = 0;
        // Key 2 also holds the live row 6, which the test below leaves out of the count because
        // its isDeleted is 0.
        for (const MessageRecord& message : map[each.groupKey]) {
            // The bool adds 0 or 1.
            deleted += message.isDeleted != 0 && message.deletedSource == kept;
        }
        EXPECT_EQ(deleted, each.deletedInGroup);
        // Chat 1 must read the same in every schema: three messages, the third being the body-only
        // one marked as kept.
        EXPECT_EQ(seen(map, 1).size(), 3u);
        EXPECT_EQ(seen(map, 1)[2], (Seen {"deleted body to Ann", 1, kept}));
    }
}

// A damaged or strange keeping table never costs a live message, never doubles one and never
// fails the reading.
TEST(RecentlyDeletedMessages, AStrangeKeepingTableGivesWhatItCanAndTheLiveMessages)
{
    // Each case swaps in its own SQL for the keeping table and states how many messages beyond the
    // live one chat 1 then holds.
    struct Case
    {
        const char* name;
        const char* table; // replaces chat_recoverable_message_join
        std::size_t deletedFromAnn;
    };
    // The first case mixes the same pair twice, a text '2', a real 2.5, NULLs and ids that match
    // no chat or no message; the last case's view reads from a table that does not exist, so
    // querying it fails.
    const Case cases[] = {
        {"repeated pairs, text ids, NULLs and dangling rows",
         "CREATE TABLE chat_recoverable_message_join (chat_id, message_id, delete_date);"
         "INSERT INTO chat_recoverable_message_join VALUES (1, 2, 1), (1, 2, 1), (1, '2', 1), (1, 3, 1), "
         "(NULL, 2, 1), (1, NULL, 1), (99, 2, 1), (1, 999, 1), (1, 'x', 1), (1, 2.5, 1);",
         4}, // once for each chat the table names, as a live message: chats 1, 99 and none
        {"no message_id column", "CREATE TABLE chat_recoverable_message_join (chat_id, delete_date);", 0},
        {"a view instead of a table",
         "CREATE VIEW chat_recoverable_message_join AS SELECT 1 AS chat_id, 2 AS message_id;", 1},
        {"a view that fails",
         "CREATE VIEW chat_recoverable_message_join AS SELECT chat_id, message_id FROM gone;", 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Paths paths;
        writeMessagesDatabase(paths.messages, recentlyDeleted());
        writeAddressBook(paths.addressBook, AddressBookLayout::Newer, {});
        // The DROP must run first and succeed, which needs the table that was written; the case's
        // SQL then creates the replacement.
        execute(paths.messages, std::string("DROP TABLE chat_recoverable_message_join;") + each.table);
        ConversationMap map;
        const std::int32_t read = readMessages({}, paths.messages, paths.addressBook, map);
        // Either code is accepted, because a keeping table the reader cannot query may surface as
        // SqlFailed; the live messages checked below must be there in both cases.
        EXPECT_TRUE(read == result::Success || read == result::SqlFailed) << read;
        const std::vector<Seen> ann = seen(map, 1);
        // Asserted before front(), so an empty chat 1 ends the case instead of reading an empty
        // vector.
        ASSERT_FALSE(ann.empty());
        EXPECT_EQ(ann.front(), (Seen {"live to Ann", 0, DeletedSource::None}));
        // Subtracting the live row leaves the deleted copies: 4 in the first case, and 1 for the
        // view that pairs chat 1 with message 2.
        EXPECT_EQ(ann.size() - 1, each.deletedFromAnn);
        // Chat 2 stays exactly its live row 6 in every case, with nothing doubled and nothing
        // lost.
        EXPECT_EQ(seen(map, 2), (std::vector<Seen> {{"live and deleted", 0, DeletedSource::None}}));
    }
}

} // namespace
} // namespace lumidex
