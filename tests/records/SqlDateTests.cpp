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
#include "records/TextOrder.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/CallHistoryDatabase.h"
#include "tests/fixtures/MessagesDatabase.h"
#include "tests/fixtures/NotesDatabases.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// Sets TZ for one test and puts the one before back.
class TimeZoneSetting
{
public:
    explicit TimeZoneSetting(const char* zone)
    {
        if (const char* before = std::getenv("TZ")) {
            m_before = before;
        }
        ::setenv("TZ", zone, 1);
        refreshLocalTimeZone();
    }
    ~TimeZoneSetting()
    {
        if (m_before) {
            ::setenv("TZ", m_before->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        refreshLocalTimeZone();
    }
    TimeZoneSetting(const TimeZoneSetting&) = delete;
    TimeZoneSetting& operator=(const TimeZoneSetting&) = delete;

private:
    std::optional<std::string> m_before;
};

std::string utcDateText(std::int64_t unixSeconds)
{
    const auto moment = static_cast<std::time_t>(unixSeconds);
    std::tm utc {};
    ::gmtime_r(&moment, &utc);
    char text[32] {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

// The remembered hours give every date exactly what converting it alone gives, from SQL's date
// text and from seconds since 2001 alike: across the
// changes to and from daylight saving (whole-hour and half-hour ones), in zones whose offset is
// not whole hours or not even whole minutes, and for text that datetime() never writes.
TEST(SqlDates, RememberedHoursGiveTheSameLocalDatesAsEachDateAlone)
{
    // POSIX rules, so that no time-zone database is needed: London, Lord Howe Island (half an
    // hour of daylight saving), Nepal, and an offset with seconds such as local mean times had.
    const char* const zones[] = {"GMT0BST,M3.5.0/1,M10.5.0", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
                                 "<+0545>-5:45", "<LMT>-0:19:32", "UTC0"};
    // 2020-03-01 to 2020-04-30 and 2020-09-25 to 2020-11-05: every change of those zones that year.
    const std::pair<std::int64_t, std::int64_t> spans[] = {{1583020800, 1588291200},
                                                           {1600992000, 1604534400}};
    const char* const odd[] = {"2020-06-31 10:00:00",
                               "2020-10-25 01:61:00",
                               "2020-10-25 00:59:60",
                               "0000-01-01 00:00:00",
                               "9999-12-31 23:59:59",
                               "2020-10-25 01:30",
                               nullptr};
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        const TimeZoneSetting setting(zone);
        LocalDateTexts dates;
        LocalDateTexts momentDates;
        std::size_t mismatches = 0;
        for (const auto& [from, to] : spans) {
            for (std::int64_t moment = from; moment < to; moment += 127) {
                const std::string text = utcDateText(moment);
                const std::string seconds = std::to_string(moment - appleEpochOffsetSeconds);
                if (dates.ofSqlColumn(text.c_str()) != localDateTextOfSqlColumn(text.c_str()) ||
                    momentDates.ofColumn(seconds.c_str()) != localDateTextOfColumn(seconds.c_str())) {
                    ADD_FAILURE() << text;
                    if (++mismatches == 5) {
                        return;
                    }
                }
            }
        }
        const char* const oddSeconds[] = {
            "1.0e+20",     "-1.0e+20", "Inf", "-63145526401", "-63145526400", "252423993599",
            "600000000.7", "abc",      "",    nullptr};
        for (const char* seconds : oddSeconds) {
            EXPECT_EQ(momentDates.ofColumn(seconds), localDateTextOfColumn(seconds))
                << (seconds ? seconds : "NULL");
        }
        for (const char* text : odd) {
            EXPECT_EQ(dates.ofSqlColumn(text), localDateTextOfSqlColumn(text)) << (text ? text : "NULL");
        }
    }
    {
        const TimeZoneSetting setting("GMT0BST,M3.5.0/1,M10.5.0");
        LocalDateTexts dates;
        // The hour of the change back is lived twice: its UTC half hours name the same local times.
        EXPECT_EQ(dates.ofSqlColumn("2020-10-25 00:30:00"), "2020-10-25 01:30:00");
        EXPECT_EQ(dates.ofSqlColumn("2020-10-25 01:30:00"), "2020-10-25 01:30:00");
        EXPECT_EQ(dates.ofSqlColumn("2020-07-01 12:00:00"), "2020-07-01 13:00:00");
    }
}

// The day kept between dates never leaks into the next date: each text is its own moment's.
TEST(SqlDates, CalendarDayTextsWriteEachMomentWhole)
{
    struct Case
    {
        std::int64_t seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "1970-01-01 00:00:00"},
        {86399, "1970-01-01 23:59:59"},
        {86400, "1970-01-02 00:00:00"},
        {86399, "1970-01-01 23:59:59"}, // back to the day before
        {-1, "1969-12-31 23:59:59"},
        {1600000000, "2020-09-13 12:26:40"},
        {1600000001, "2020-09-13 12:26:41"},
        {253402300799, "9999-12-31 23:59:59"},
        {253402300800, ""}, // the year 10000
        {253402300801, ""},
        {-62167219200, "0000-01-01 00:00:00"},
        {-62167219201, ""},
        {-62167219200, "0000-01-01 00:00:00"},
    };
    CalendarDayTexts days;
    for (const Case& item : cases) {
        EXPECT_EQ(days.textOf(item.seconds), item.text) << item.seconds;
    }
}

// The watch says a list is in order exactly where orderByDateText would leave it as it is.
TEST(SqlDates, TheDateOrderWatchAgreesWithTheOrder)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> dates;
    };
    const Case cases[] = {
        {"none", {}},
        {"ascending with ties", {"2020-01-01 10:00:00", "2020-01-01 10:00:00", "2020-01-02 00:00:00"}},
        {"empty dates first", {"", "", "1999-12-31 23:59:59"}},
        {"an empty date after a date", {"1999-12-31 23:59:59", ""}},
        {"one second back", {"2020-01-01 10:00:01", "2020-01-01 10:00:00"}},
        {"a year back", {"2021-01-01 00:00:00", "2020-12-31 23:59:59"}},
        {"text of another form", {"2020-01-01 10:00:00", "2020-01-01 10:00:00x"}},
        {"a letter for a digit", {"2020-01-01 10:00:0a"}},
        {"a slash for a dash", {"2020/01/01 10:00:00"}},
    };
    for (const Case& item : cases) {
        DateOrderWatch watch;
        for (const std::string& date : item.dates) {
            watch.add(date);
        }
        const std::vector<std::size_t> order =
            orderByDateText(item.dates.size(), [&item](std::size_t position) -> std::string_view {
                return item.dates[position];
            });
        bool unchanged = true;
        for (std::size_t position = 0; position < order.size(); ++position) {
            unchanged = unchanged && order[position] == position;
        }
        const bool ofDateForm =
            std::all_of(item.dates.begin(), item.dates.end(),
                        [](const std::string& date) { return dateTextOrderKey(date).has_value(); });
        EXPECT_EQ(watch.inOrder(), unchanged && ofDateForm) << item.name;
    }
    EXPECT_EQ(dateTextOrderKey(""), 0);
    EXPECT_EQ(dateTextOrderKey("2020-01-02 03:04:05"), 20200102030405 + 1);
    EXPECT_EQ(dateTextOrderKey("2020-01-02 03:04"), std::nullopt);
}

// Sorting dates by number gives the text order's very positions, ties included, so that the
// records of one second come in the same order as before; text of another form is still ordered.
TEST(SqlDates, DateOrderIsTheTextOrderTiesIncluded)
{
    std::vector<std::string> dates;
    std::uint32_t state = 12345;
    for (int index = 0; index < 5000; ++index) {
        state = state * 1103515245u + 12345u;
        // Few distinct moments, so that most dates are shared with others.
        dates.push_back(index % 97 == 0 ? std::string()
                                        : utcDateText(1600000000 + (state >> 16) % 40 * 3607));
    }
    const auto dateAt = [&dates](std::size_t position) -> std::string_view { return dates[position]; };
    EXPECT_EQ(orderByDateText(dates.size(), dateAt), orderIgnoringCase(dates.size(), dateAt));
    std::sort(dates.begin(), dates.end());
    EXPECT_EQ(orderByDateText(dates.size(), dateAt), orderIgnoringCase(dates.size(), dateAt)) << "in order";
    dates[2500] = "not a date";
    std::reverse(dates.begin(), dates.end());
    EXPECT_EQ(orderByDateText(dates.size(), dateAt), orderIgnoringCase(dates.size(), dateAt)) << "other text";
}

} // namespace
} // namespace lumidex
