// Tests of the call-history reader on CallHistory.storedata and call_history.db fixtures.
#include "platform/ResultCodes.h"
#include "records/CallHistoryReader.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/CallHistoryDatabase.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

namespace lumidex {
namespace {

using namespace fixtures;

std::vector<AddressBookPerson> people()
{
    return {
        {.first = "Ann", .last = "Lee", .phone = "+447700900123 07700 900123"},
        {.first = "Short", .phone = "Codes 2020 and 12345"},
    };
}

std::vector<CallRow> calls()
{
    return {
        {.answered = 1, .duration = 65.8, .address = "+447700900123", .date = 600000300.5, .originated = 0},
        {.answered = 1, .duration = 0.4, .address = "07700 900123", .date = 600000100.0},
        {.answered = 0, .duration = 0.0, .address = "2020", .date = 600000200.0, .originated = 1},
        {.answered = 0, .duration = 12.0, .address = "12345", .date = 600000000.0, .originated = 1},
        {.answered = 1, .duration = 3.0, .address = sqlNull, .date = 600000400.0},
        {.answered = 1, .duration = 3.0, .address = "", .date = 600000500.0},
        {.answered = 1, .duration = 9.0, .address = "+15555550100", .date = sqlNull},
    };
}

TEST(CallHistoryReader, ListsNamedCallsFromOldestToNewest)
{
    TempFolder folder;
    writeCallHistory(folder / "CallHistory.storedata", calls());
    writeAddressBook(folder / "ab.sqlitedb", AddressBookLayout::Newer, people());
    std::vector<CallRecord> list(4);
    EXPECT_EQ(readCallHistory(folder / "CallHistory.storedata", folder / "ab.sqlitedb", list),
              result::Success);

    ASSERT_EQ(list.size(), 5u) << "calls without an address are not listed";
    EXPECT_EQ(list[0].address, "+15555550100") << "no date sorts first";
    EXPECT_EQ(list[0].dateText, "");
    EXPECT_EQ(list[1].address, "12345");
    EXPECT_EQ(list[1].contactName, "Short") << "five characters can match";
    EXPECT_EQ(list[2].address, "07700 900123");
    EXPECT_EQ(list[2].contactName, "Ann Lee");
    EXPECT_EQ(list[2].duration, 0) << "0.4 seconds is a missed call";
    EXPECT_EQ(list[2].answered, 1);
    EXPECT_EQ(list[3].address, "2020");
    EXPECT_EQ(list[3].contactName, "") << "a four-character short code never takes a name";
    EXPECT_EQ(list[3].answered, 0);
    EXPECT_EQ(list[4].address, "+447700900123");
    EXPECT_EQ(list[4].dateText, "2020-01-06 10:45:00");
    EXPECT_EQ(list[4].duration, 65);
    EXPECT_EQ(list[4].contactName, "Ann Lee");
    EXPECT_EQ(list[4].isDeleted, 0);
}

TEST(CallHistoryReader, OlderCallHistoryFileWithItsZcallrecordTable)
{
    TempFolder folder;
    writeLegacyCallHistory(folder / "call_history.db", calls());
    writeAddressBook(folder / "ab.sqlitedb", AddressBookLayout::Older, people());
    std::vector<CallRecord> list;
    EXPECT_EQ(readCallHistory(folder / "call_history.db", folder / "ab.sqlitedb", list), result::Success)
        << "the older address-book layout is read whole through the second statement";
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[4].contactName, "Ann Lee");
}

TEST(CallHistoryReader, ACallTableWithoutZcallrecordListsNothingWithoutAnError)
{
    TempFolder folder;
    writeCallTableOnly(folder / "call_history.db", calls());
    writeAddressBook(folder / "ab.sqlitedb", AddressBookLayout::Newer, people());
    std::vector<CallRecord> list(2);
    EXPECT_EQ(readCallHistory(folder / "call_history.db", folder / "ab.sqlitedb", list), result::Success);
    EXPECT_TRUE(list.empty());
}

TEST(CallHistoryReader, ACallFileThatCannotOpenStillNamesAndSortsWhatTheListHeld)
{
    TempFolder folder;
    writeAddressBook(folder / "ab.sqlitedb", AddressBookLayout::Newer, people());
    std::vector<CallRecord> list(2);
    list[0].address = "+447700900123";
    list[0].dateText = "2020-01-02 00:00:00";
    list[0].contactName = "stale";
    list[1].address = "999";
    list[1].dateText = "2020-01-01 00:00:00";
    EXPECT_NE(readCallHistory(folder / "absent.storedata", folder / "ab.sqlitedb", list), result::Success);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].address, "999");
    EXPECT_EQ(list[1].contactName, "") << "no address book is read, so no name";
}

TEST(CallHistoryReader, LengthsThatAreNoRealLengthAreUnknown)
{
    TempFolder folder;
    const std::vector<std::pair<SqlValue, std::int32_t>> cases = {
        {1e300, unknownDuration},
        {-5.0, unknownDuration},
        {std::string("abc"), unknownDuration},
        {3.0e6, unknownDuration},
        {86400.0 * 2, 172800},
        {std::string("42"), 42},
        {std::int64_t {7}, 7},
        {59.99, 59},
    };
    std::vector<CallRow> rows;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        rows.push_back({.duration = cases[index].first,
                        .address = "+1555000" + std::to_string(index),
                        .date = 600000000.0 + static_cast<double>(index)});
    }
    writeCallHistory(folder / "CallHistory.storedata", rows);
    std::vector<CallRecord> list;
    readCallHistory(folder / "CallHistory.storedata", folder / "absent.sqlitedb", list);
    ASSERT_EQ(list.size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        EXPECT_EQ(list[index].duration, cases[index].second) << list[index].address;
    }
}

} // namespace
} // namespace lumidex
