// Tests of the count of messages lost for good: the ROWIDs the message table no longer holds,
// less the deleted messages found elsewhere.
#include "platform/ResultCodes.h"
#include "records/MissingMessages.h"
#include "tests/fixtures/MessagesDatabase.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace lumidex {
namespace {

using namespace fixtures;

// Opens the database file at path and runs the SQL on it, printing SQLite's error text when it
// fails; the ASSERT returns only from this helper, and the connection is closed even when the SQL
// fails.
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

// Messages 1, 2, 5 and 6; 3 and 4 deleted. Message 6 is in "Recently Deleted": still a row.
MessagesDatabase withGaps()
{
    MessagesDatabase database;
    // Message 6 stays a row in the message table, so the largest live ROWID is 6 and the only gaps
    // are ROWIDs 3 and 4, which gives the base expectation of highest 6 and missing 2.
    database.keepsRecentlyDeleted = true;
    database.handles = {{.rowId = 1, .id = "+447700900123"}};
    database.chats = {{.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}}};
    for (const std::int64_t rowId : {1, 2, 5}) {
        database.messages.push_back({.rowId = rowId, .text = "kept", .handleId = 1, .date = 600000000});
    }
    // Message 6 belongs to no chat through chatIds and is tied to chat 1 only through
    // recentlyDeletedFromChats.
    database.messages.push_back({.rowId = 6,
                                 .text = "recently deleted",
                                 .handleId = 1,
                                 .date = 600000000,
                                 .chatIds = {},
                                 .recentlyDeletedFromChats = {1}});
    return database;
}

// The highest ROWID is the larger of the largest live ROWID and a numeric sequence value; missing
// is that highest less the live rows from 1 up. For example, a sequence of 9 over rows 1, 2, 5 and
// 6 gives 9 - 4 = 5.
TEST(MissingMessages, TheGapsBelowTheHighestRowIdEverGiven)
{
    struct Case
    {
        const char* name;
        // An empty change leaves the written database as it is.
        const char* change; // run on the written database
        MessageRowIdGaps expected;
    };
    // With rows 5 and 6 deleted, highest stays 6 through the sequence and missing is 6 - 2 = 4;
    // with every row deleted it is 6 - 0 = 6.
    const Case cases[] = {
        {"below the largest live ROWID", "", {6, 2}},
        {"up to the sequence when it is higher",
         "UPDATE sqlite_sequence SET seq = 9 WHERE name = 'message';",
         {9, 5}},
        {"a lower sequence counts for nothing",
         "UPDATE sqlite_sequence SET seq = 3 WHERE name = 'message';",
         {6, 2}},
        {"without sqlite_sequence", "DELETE FROM sqlite_sequence;", {6, 2}},
        {"a sequence that is no number",
         "UPDATE sqlite_sequence SET seq = 'x' WHERE name = 'message';",
         {6, 2}},
        {"ROWIDs below 1 are no gaps",
         "INSERT INTO message (ROWID, guid) VALUES (-5, 'g1'), (0, 'g2');",
         {6, 2}},
        {"the last messages deleted", "DELETE FROM message WHERE ROWID >= 5;", {6, 4}},
        {"every message deleted", "DELETE FROM message;", {6, 6}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Each case writes a fresh database in its own folder, so no change carries into the next
        // case.
        TempFolder folder;
        const std::string path = folder / "sms.db";
        writeMessagesDatabase(path, withGaps());
        if (*each.change) {
            execute(path, each.change);
        }
        // The result code and both fields are checked separately, so a case that fails shows which
        // one differs.
        MessageRowIdGaps gaps;
        EXPECT_EQ(readMessageRowIdGaps(path, gaps), result::Success);
        EXPECT_EQ(gaps.highest, each.expected.highest);
        EXPECT_EQ(gaps.missing, each.expected.missing);
    }
}

// A file that is no database and a path with no file both fail, and each resets missing to 0 even
// though it started at 9.
TEST(MissingMessages, ADatabaseWithoutAMessageTableCountsNothing)
{
    TempFolder folder;
    writeFile(folder / "junk.db", "not a database");
    MessageRowIdGaps gaps {.highest = 9, .missing = 9};
    EXPECT_EQ(readMessageRowIdGaps(folder / "junk.db", gaps), result::SqlFailed);
    EXPECT_EQ(gaps.missing, 0);
    EXPECT_NE(readMessageRowIdGaps(folder / "absent.db", gaps), result::Success);
    EXPECT_EQ(gaps.missing, 0);
}

// Recovered counts distinct recovered ROWIDs that are gaps, plus each freeblock cell with ROWID 0,
// capped at the deleted count. Live rows, "Recently Deleted" rows and ROWIDs above highest count
// for nothing.
TEST(MissingMessages, RecoveredMessagesFillTheirGapsOnce)
{
    const auto message = [](std::int32_t rowId, DeletedSource source) {
        MessageRecord record;
        record.rowId = rowId;
        // Any source other than None marks the record deleted.
        record.isDeleted = source == DeletedSource::None ? 0 : 1;
        record.deletedSource = source;
        record.text = "x";
        return record;
    };
    ConversationMap conversations;
    conversations[1] = {message(1, DeletedSource::None), message(3, DeletedSource::Freelist),
                        message(6, DeletedSource::RecentlyDeleted)};
    // ROWID 3 also appears under a second conversation key, as a freeblock cell this time, yet it
    // is counted only once.
    conversations[-7] = {message(3, DeletedSource::Freeblock), message(40, DeletedSource::Unallocated)};
    // The gaps are given directly rather than read from a database.
    const MessageRowIdGaps gaps {.highest = 9, .missing = 5};
    DeletedMessageCount count = countDeletedMessages(gaps, conversations);
    EXPECT_EQ(count.deleted, 5);
    EXPECT_EQ(count.recovered, 1)
        << "ROWID 3 fills one gap wherever it was found; 6 is still a row; 40 lies beyond every gap";
    // Unrecovered is deleted less recovered: 5 - 1 = 4.
    EXPECT_EQ(count.unrecovered(), 4);

    // Cells found in free blocks lost their ROWID with their first bytes; each still fills a gap.
    conversations[2] = {message(0, DeletedSource::Freeblock), message(0, DeletedSource::Freeblock),
                        message(0, DeletedSource::RecentlyDeleted)};
    // An older copy of a message the table still holds fills none.
    conversations[1].push_back(message(1, DeletedSource::Wal));
    count = countDeletedMessages(gaps, conversations);
    // The two freeblock cells with ROWID 0 add 2 to the earlier 1. The "Recently Deleted" one and
    // the WAL copy of live row 1 add nothing.
    EXPECT_EQ(count.recovered, 3);
    EXPECT_EQ(count.unrecovered(), 2);

    // With only 2 gaps, the 3 recoveries are capped at 2.
    count = countDeletedMessages({.highest = 9, .missing = 2}, conversations);
    EXPECT_EQ(count.recovered, 2) << "never more than were deleted";
    EXPECT_EQ(count.unrecovered(), 0);
}

} // namespace
} // namespace lumidex
