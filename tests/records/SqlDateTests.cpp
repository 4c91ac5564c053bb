// Dates that SQLite's datetime() makes in the statements of the message, call-history and
// newer note-store readers. For moments before the year 1 it writes a negative year
// ("-1168-02-16 14:13:12"); shown as it stands that is a wrong date, so those readers must give
// an empty date for it, as for every moment outside the calendar. The call-history fuzz target
// found it with a negative ZDATE.
#include "platform/ResultCodes.h"
#include "records/CallHistoryReader.h"
#include "records/DateText.h"
#include "records/MessageReader.h"
#include "records/NoteReader.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/CallHistoryDatabase.h"
#include "tests/fixtures/MessagesDatabase.h"
#include "tests/fixtures/NotesDatabases.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <iterator>

namespace lumidex {
namespace {

using namespace fixtures;

struct DateCase
{
    SqlValue secondsSince2001;
    const char* dateText;
};

const DateCase dateCases[] = {
    {std::int64_t {600000000}, "2020-01-06 10:40:00"},
    {std::int64_t {-63145526400}, "0000-01-01 00:00:00"}, // the first moment of the calendar
    {std::int64_t {-63145526401}, ""},                    // SQLite: "-0001-12-31 23:59:59"
    {std::int64_t {-100000000000}, ""},                   // SQLite: "-1168-02-16 14:13:12"
    {-1.0e11, ""},
};

TEST(SqlDates, MomentsBeforeTheYearOneGiveNoDateInEveryReader)
{
    for (std::size_t index = 0; index < std::size(dateCases); ++index) {
        const DateCase& item = dateCases[index];
        SCOPED_TRACE(testing::Message() << "date case " << index);
        TempFolder folder;
        writeAddressBook(folder / "AddressBook.sqlitedb", AddressBookLayout::Newer, {});

        MessagesDatabase messages;
        messages.handles = {{.rowId = 1, .id = "+447700900123"}};
        messages.chats = {{.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}}};
        messages.messages = {{.rowId = 1, .text = "x", .handleId = 1, .date = item.secondsSince2001}};
        writeMessagesDatabase(folder / "sms.db", messages);
        ConversationMap conversations;
        EXPECT_EQ(readMessages({}, folder / "sms.db", folder / "AddressBook.sqlitedb", conversations),
                  result::Success);
        ASSERT_EQ(conversations.size(), 1u);
        EXPECT_EQ(conversations.at(1).front().dateText, item.dateText) << "message";

        writeCallHistory(folder / "CallHistory.storedata",
                         {{.address = "+447700900123", .date = item.secondsSince2001}});
        std::vector<CallRecord> calls;
        EXPECT_EQ(readCallHistory(folder / "CallHistory.storedata", folder / "AddressBook.sqlitedb", calls),
                  result::Success);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls.front().dateText, item.dateText) << "call";

        writeNoteStore(
            folder / "NoteStore.sqlite",
            {{.title = "x", .creationDate = item.secondsSince2001, .creationDate1 = item.secondsSince2001}});
        std::vector<NoteRecord> notes;
        EXPECT_EQ(readNoteStore(folder / "NoteStore.sqlite", notes), result::Success);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes.front().dateText, item.dateText) << "note";
    }
}

TEST(SqlDates, OnlyDateTextOfTheFullShapeIsTaken)
{
    EXPECT_EQ(dateTextOfSqlColumn("2020-01-06 10:40:00"), "2020-01-06 10:40:00");
    EXPECT_EQ(dateTextOfSqlColumn("-0001-12-31 23:59:59"), "");
    EXPECT_EQ(dateTextOfSqlColumn("2020-01-06"), "");
    EXPECT_EQ(dateTextOfSqlColumn("2020-01-06T10:40:00"), "");
    EXPECT_EQ(dateTextOfSqlColumn(nullptr), "");
}

} // namespace
} // namespace lumidex
