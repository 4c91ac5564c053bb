// Tests of the call-history reader on CallHistory.storedata and call_history.db fixtures.
#include "platform/ResultCodes.h"
#include "records/CallHistoryReader.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/CallHistoryDatabase.h"
#include "tests/fixtures/ScopedTimeZone.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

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

TEST(CallHistoryReader, TheCallTableOfIos7AndEarlierIsRead)
{
    // Without ZCALLRECORD nothing was listed at all.
    TempFolder folder;
    writeCallTableOnly(folder / "call_history.db", calls());
    writeAddressBook(folder / "ab.sqlitedb", AddressBookLayout::Newer, people());
    std::vector<CallRecord> list(2);
    EXPECT_EQ(readCallHistory(folder / "call_history.db", folder / "ab.sqlitedb", list), result::Success);

    ASSERT_EQ(list.size(), 5u) << "calls without an address are not listed";
    EXPECT_EQ(list[0].address, "+15555550100");
    EXPECT_EQ(list[0].dateText, "");
    EXPECT_EQ(list[1].address, "12345");
    EXPECT_EQ(list[1].dateText, "2020-01-06 10:40:00") << "Unix seconds, not seconds since 2001";
    EXPECT_EQ(list[1].contactName, "Short");
    EXPECT_EQ(list[1].direction, CallDirection::Outgoing) << "flags 5: bit 0 set";
    EXPECT_EQ(list[1].duration, 12);
    EXPECT_EQ(list[2].address, "07700 900123");
    EXPECT_EQ(list[2].contactName, "Ann Lee");
    EXPECT_EQ(list[2].direction, CallDirection::Incoming) << "flags 4";
    EXPECT_EQ(list[2].answered, 0) << "a call of no length was not answered";
    EXPECT_EQ(list[3].address, "2020");
    EXPECT_EQ(list[3].contactName, "");
    EXPECT_EQ(list[4].address, "+447700900123");
    EXPECT_EQ(list[4].dateText, "2020-01-06 10:45:00");
    EXPECT_EQ(list[4].duration, 65);
    EXPECT_EQ(list[4].answered, 1);
    EXPECT_EQ(list[4].direction, CallDirection::Incoming);
}

TEST(CallHistoryReader, AnIos5AddressBookNamesTheCalls)
{
    TempFolder folder;
    writeCallTableOnly(folder / "call_history.db", calls());
    writeAddressBook(folder / "ab.sqlitedb", AddressBookLayout::PersonOnly, people());
    std::vector<CallRecord> list;
    EXPECT_EQ(readCallHistory(folder / "call_history.db", folder / "ab.sqlitedb", list), result::Success);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[1].contactName, "Short");
    EXPECT_EQ(list[2].contactName, "Ann Lee");
    EXPECT_EQ(list[4].contactName, "Ann Lee");
}

TEST(CallHistoryReader, DirectionComesFromZoriginatedWhereTheTableHasIt)
{
    struct Case
    {
        SqlValue originated;
        CallDirection direction;
    };
    const std::vector<Case> cases = {
        {std::int64_t {1}, CallDirection::Outgoing},
        {std::int64_t {0}, CallDirection::Incoming},
        {1.0, CallDirection::Outgoing},
        {sqlNull, CallDirection::Unknown},
        {std::string("yes"), CallDirection::Unknown},
        {std::int64_t {2}, CallDirection::Unknown},
        {std::int64_t {-1}, CallDirection::Unknown},
        {std::int64_t {1} << 40, CallDirection::Unknown},
        {SqlBlob {"\x01"}, CallDirection::Unknown},
    };
    std::vector<CallRow> rows;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        rows.push_back({.duration = 3.0,
                        .address = "+1555000" + std::to_string(index),
                        .date = 600000000.0 + static_cast<double>(index),
                        .originated = cases[index].originated});
    }
    TempFolder folder;
    writeCallHistory(folder / "CallHistory.storedata", rows);
    std::vector<CallRecord> list;
    EXPECT_EQ(readCallHistory(folder / "CallHistory.storedata", folder / "absent.sqlitedb", list),
              SQLITE_CANTOPEN);
    ASSERT_EQ(list.size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        EXPECT_EQ(list[index].direction, cases[index].direction) << list[index].address;
        EXPECT_EQ(list[index].duration, 3) << "the other columns are read as before";
    }

    writeCallHistory(folder / "without.storedata", rows, CallRecordColumns::WithoutOriginated);
    std::vector<CallRecord> unknown;
    readCallHistory(folder / "without.storedata", folder / "absent.sqlitedb", unknown);
    ASSERT_EQ(unknown.size(), cases.size()) << "no ZORIGINATED: the first statement reads every call";
    for (const CallRecord& call : unknown) {
        EXPECT_EQ(call.direction, CallDirection::Unknown);
    }
}

TEST(CallHistoryReader, DamagedCallTableValuesNeverCostTheOtherCalls)
{
    struct Case
    {
        SqlValue address;
        SqlValue date; // seconds since 2001; the fixture stores them as Unix time
        SqlValue duration;
        std::optional<SqlValue> flags;
        std::string dateText;
        CallDirection direction;
    };
    const std::vector<Case> cases = {
        {"+44 1", 600000000.0, std::int64_t {5}, std::int64_t {5}, "2020-01-06 10:40:00",
         CallDirection::Outgoing},
        {"+44 2", 600000001.0, std::int64_t {5}, std::string("out"), "2020-01-06 10:40:01",
         CallDirection::Unknown},
        {"+44 3", 600000002.0, std::int64_t {5}, sqlNull, "2020-01-06 10:40:02", CallDirection::Unknown},
        {"+44 4", 600000003.0, std::int64_t {5}, std::int64_t {-5}, "2020-01-06 10:40:03",
         CallDirection::Unknown},
        {"+44 5", 600000004.0, std::int64_t {5}, std::int64_t {1} << 40, "2020-01-06 10:40:04",
         CallDirection::Unknown},
        {"+44 6", 600000005.0, std::int64_t {5}, std::int64_t {1048580}, "2020-01-06 10:40:05",
         CallDirection::Incoming},
        {"+44 7", sqlNull, std::int64_t {5}, std::int64_t {4}, "", CallDirection::Incoming},
        {"+44 8", std::string("soon"), std::int64_t {5}, std::int64_t {4}, "", CallDirection::Incoming},
        {"+44 9", 1e300, std::int64_t {5}, std::int64_t {4}, "", CallDirection::Incoming},
        {"+44 10", std::numeric_limits<std::int64_t>::max() - 978307200, std::int64_t {5}, std::int64_t {4},
         "", CallDirection::Incoming},
        {"+44 11", std::numeric_limits<std::int64_t>::min(), std::int64_t {5}, std::int64_t {4}, "",
         CallDirection::Incoming},
        {"+44 12", -2000000000.0, std::string("long"), std::int64_t {4}, "1937-08-16 20:26:40",
         CallDirection::Incoming},
        {SqlBlob {"+44 13"}, 600000013.0, sqlNull, std::int64_t {4}, "2020-01-06 10:40:13",
         CallDirection::Incoming},
        {std::int64_t {4414}, 600000014.0, std::int64_t {-3}, std::int64_t {4}, "2020-01-06 10:40:14",
         CallDirection::Incoming},
        {sqlNull, 600000015.0, std::int64_t {5}, std::int64_t {5}, "", CallDirection::Unknown},
    };
    std::vector<CallRow> rows;
    for (const Case& item : cases) {
        rows.push_back(
            {.duration = item.duration, .address = item.address, .date = item.date, .flags = item.flags});
    }
    TempFolder folder;
    writeCallTableOnly(folder / "call_history.db", rows);
    std::vector<CallRecord> list;
    readCallHistory(folder / "call_history.db", folder / "absent.sqlitedb", list);
    ASSERT_EQ(list.size(), cases.size() - 1) << "only the call without an address is left out";
    for (std::size_t index = 0; index + 1 < cases.size(); ++index) {
        const auto found = std::find_if(list.begin(), list.end(), [&](const CallRecord& call) {
            return call.address == "+44 " + std::to_string(index + 1) || call.address == "4414";
        });
        ASSERT_NE(found, list.end()) << index;
        EXPECT_EQ(found->dateText, cases[index].dateText) << found->address;
        EXPECT_EQ(found->direction, cases[index].direction) << found->address;
    }
}

TEST(CallHistoryReader, DatesAreTheLocalTimeOfEachCallWithSummerTime)
{
    TempFolder folder;
    // 2020-07-01 12:00 UTC, 2020-01-15 12:00 UTC, and two calls in the hour that the end of summer
    // time repeats (00:30 and 01:10 UTC on 2020-10-25 are 02:30 CEST and 02:10 CET in Berlin).
    const std::vector<CallRow> rows = {
        {.address = "+491", .date = 615297600.0},
        {.address = "+492", .date = 600782400.0},
        {.address = "+493", .date = 625278600.0},
        {.address = "+494", .date = 625281000.0},
    };
    writeCallHistory(folder / "CallHistory.storedata", rows);
    writeCallTableOnly(folder / "call_history.db", rows);
    const ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    for (const char* file : {"CallHistory.storedata", "call_history.db"}) {
        std::vector<CallRecord> list;
        readCallHistory(folder / file, folder / "absent.sqlitedb", list);
        ASSERT_EQ(list.size(), 4u) << file;
        EXPECT_EQ(list[0].dateText, "2020-01-15 13:00:00") << file;
        EXPECT_EQ(list[1].dateText, "2020-07-01 14:00:00") << file << ": summer time applies";
        EXPECT_EQ(list[2].address, "+493") << file << ": the calls keep the order of their moments";
        EXPECT_EQ(list[2].dateText, "2020-10-25 02:30:00") << file;
        EXPECT_EQ(list[3].dateText, "2020-10-25 02:10:00") << file;
    }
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
