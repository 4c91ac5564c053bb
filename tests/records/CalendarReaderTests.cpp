// Tests of the calendar reader on Calendar.sqlitedb fixtures of iOS 6 and 11: events with their
// calendars, places, people and recurrence rules, floating and zoned times, rules full of junk,
// and databases that are missing, broken or stopped.
#include "platform/ResultCodes.h"
#include "records/CalendarReader.h"
#include "records/ReadControl.h"
#include "tests/fixtures/OrganizerDatabases.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>

namespace lumidex {
namespace {

using namespace fixtures;

std::string describe(const CalendarEventRecord& event)
{
    std::ostringstream line;
    line << "'" << event.title << "' [" << event.calendarName << "] " << event.startText << " ("
         << (event.floating ? "floating" : event.startTimeZone) << ") to " << event.endText << " ("
         << event.endTimeZone << ")";
    if (event.allDay) {
        line << " all day";
    }
    if (!event.location.empty() || !event.locationAddress.empty()) {
        line << " at '" << event.location << "' '" << event.locationAddress << "'";
    }
    if (!event.notes.empty()) {
        line << " notes '" << event.notes << "'";
    }
    if (!event.organizer.empty()) {
        line << " by " << event.organizer;
    }
    for (const CalendarAttendee& attendee : event.attendees) {
        line << " with '" << attendee.name << "' <" << attendee.address << "> " << attendee.status;
    }
    const CalendarRecurrence& rule = event.recurrence;
    if (!rule.frequency.empty()) {
        line << " every " << rule.interval << ' ' << rule.frequency << " count " << rule.count << " until '"
             << rule.untilText << "' '" << rule.specifier << "'";
    }
    return line.str();
}

std::vector<std::string> readAll(const std::string& path, std::int32_t expected = result::Success)
{
    std::vector<CalendarEventRecord> events(1);
    EXPECT_EQ(readCalendarEvents(path, events), expected);
    std::vector<std::string> lines;
    for (const CalendarEventRecord& event : events) {
        lines.push_back(describe(event));
    }
    return lines;
}

// Two calendars, three events (a zoned meeting with people and a weekly rule, a floating all-day
// holiday, an event without a place) and a reminder of the same table.
void writeCalendar(const std::string& path, CalendarSchema schema)
{
    const bool ios11 = schema == CalendarSchema::Ios11;
    SqliteWriter writer(path);
    createCalendarSchema(writer, schema);
    writer.insert("Store", {{"ROWID", std::int64_t {1}}, {"name", "iCloud"}});
    writer.insert("Calendar",
                  {{"ROWID", std::int64_t {1}}, {"store_id", std::int64_t {1}}, {"title", "Work"}});
    writer.insert("Calendar",
                  {{"ROWID", std::int64_t {2}}, {"store_id", std::int64_t {1}}, {"title", "Home"}});
    SqlRow place = {{"ROWID", std::int64_t {1}}, {"title", "Room 4"}, {"item_owner_id", std::int64_t {1}}};
    if (ios11) {
        place.emplace_back("address", "1 Main Street, Springfield");
    }
    writer.insert("Location", place);
    SqlRow meeting = {{"ROWID", std::int64_t {1}},
                      {"summary", "Planning"},
                      {"description", "Bring the figures"},
                      {"location_id", std::int64_t {1}},
                      {"start_date", 600000000.0},
                      {"start_tz", "Europe/Berlin"},
                      {"end_date", 600003600.0},
                      {"all_day", std::int64_t {0}},
                      {"calendar_id", std::int64_t {1}},
                      {"organizer_id", std::int64_t {1}},
                      {"entity_type", std::int64_t {2}},
                      {"creation_date", 599990000.0}};
    if (ios11) {
        meeting.emplace_back("end_tz", "Europe/London");
    }
    writer.insert("CalendarItem", meeting);
    writer.insert("CalendarItem",
                  {{"ROWID", std::int64_t {2}},
                   {"summary", "Holiday"},
                   {"start_date", 631152000.0},
                   {"start_tz", "_float"},
                   {"end_date", 631238399.0},
                   {"all_day", std::int64_t {1}},
                   {"calendar_id", std::int64_t {2}},
                   {"entity_type", std::int64_t {2}}});
    writer.insert("CalendarItem",
                  {{"ROWID", std::int64_t {3}},
                   {"summary", "Buy milk"},
                   {"calendar_id", std::int64_t {2}},
                   {"entity_type", std::int64_t {3}},
                   {"due_date", 600000000.0}});
    writer.insert("CalendarItem",
                  {{"ROWID", std::int64_t {4}},
                   {"summary", "Call"},
                   {"start_date", 610000000.0},
                   {"start_tz", "UTC"},
                   {"end_date", 610000600.0},
                   {"calendar_id", std::int64_t {9}},
                   {"entity_type", std::int64_t {2}}});
    writer.insert("Recurrence",
                  {{"owner_id", std::int64_t {1}},
                   {"frequency", std::int64_t {2}},
                   {"interval", std::int64_t {2}},
                   {"count", std::int64_t {0}},
                   {"end_date", 631152000.0},
                   {"specifier", "D=0MO,0WE"}});
    writer.insert("Recurrence", {{"owner_id", std::int64_t {1}}, {"frequency", std::int64_t {1}}});
    writer.insert(
        "Identity",
        {{"display_name", "Ann Lee"}, {"address", "mailto:ann@example.com"}, {"first_name", "Ann"}});
    writer.insert("Identity",
                  {{"address", "mailto:bob@example.com"}, {"first_name", "Bob"}, {"last_name", "Stone"}});
    writer.insert("Participant",
                  {{"ROWID", std::int64_t {1}},
                   {"owner_id", std::int64_t {1}},
                   {"identity_id", std::int64_t {1}},
                   {"email", "ann@example.com"},
                   {"status", std::int64_t {2}}});
    writer.insert("Participant",
                  {{"ROWID", std::int64_t {2}},
                   {"owner_id", std::int64_t {1}},
                   {"identity_id", std::int64_t {2}},
                   {"email", sqlNull},
                   {"status", std::int64_t {4}}});
    SqlRow caller = {
        {"ROWID", std::int64_t {3}}, {"owner_id", std::int64_t {1}}, {"status", std::int64_t {1}}};
    caller.emplace_back(ios11 ? "phone_number" : "email", ios11 ? "+15550100003" : "carl@example.com");
    writer.insert("Participant", caller);
    writer.commit();
}

TEST(CalendarReader, EventsComeWithTheirCalendarsPlacesPeopleAndRules)
{
    // Times print in UTC, the zone the tests run in. Floating times are the stored wall time. The
    // first Recurrence row of an item counts; the organizer is no attendee; the reminder is left out.
    const std::string people = " by Ann Lee with 'Bob Stone' <bob@example.com> 4 with '' <";
    const std::string rule = "> 1 every 2 WEEKLY count 0 until '2021-01-01 00:00:00' 'D=0MO,0WE'";
    const std::vector<std::string> ios11 = {
        "'Planning' [Work] 2020-01-06 10:40:00 (Europe/Berlin) to 2020-01-06 11:40:00 (Europe/London) at "
        "'Room 4' "
        "'1 Main Street, Springfield' notes 'Bring the figures'" +
            people + "+15550100003" + rule,
        "'Call' [] 2020-05-01 04:26:40 (UTC) to 2020-05-01 04:36:40 (UTC)",
        "'Holiday' [Home] 2021-01-01 00:00:00 (floating) to 2021-01-01 23:59:59 () all day",
    };
    const std::vector<std::string> ios6 = {
        "'Planning' [Work] 2020-01-06 10:40:00 (Europe/Berlin) to 2020-01-06 11:40:00 (Europe/Berlin) at "
        "'Room 4' "
        "'' notes 'Bring the figures'" +
            people + "carl@example.com" + rule,
        ios11[1],
        ios11[2],
    };
    for (const auto& [schema, expected] :
         {std::pair(CalendarSchema::Ios11, ios11), std::pair(CalendarSchema::Ios6, ios6)}) {
        TempFolder folder;
        writeCalendar(folder / "Calendar.sqlitedb", schema);
        EXPECT_EQ(readAll(folder / "Calendar.sqlitedb"), expected)
            << (schema == CalendarSchema::Ios11 ? "iOS 11" : "iOS 6");
    }
}

TEST(CalendarReader, JunkInRulesZonesAndDatesGivesNothingRatherThanAWrongValue)
{
    struct Case
    {
        SqlRow rule;
        const char* read; // what follows the event's times
    };
    const std::vector<Case> cases = {
        {{{"frequency", std::int64_t {0}}}, ""},
        {{{"frequency", std::int64_t {9}}}, ""},
        {{{"frequency", std::string("weekly")}}, ""},
        {{{"frequency", std::int64_t {4}},
          {"interval", std::int64_t {-3}},
          {"count", std::int64_t {1000000000}}},
         " every 1 YEARLY count 0 until '' ''"},
        {{{"frequency", std::int64_t {3}}, {"interval", std::string("x")}, {"count", std::int64_t {5}}},
         " every 1 MONTHLY count 5 until '' ''"},
        {{{"frequency", std::int64_t {1}}, {"end_date", 1e300}, {"specifier", "D=0MO;<script>"}},
         " every 1 DAILY count 0 until '' ''"},
        {{{"frequency", std::int64_t {2}}, {"specifier", std::string(300, 'D')}},
         " every 1 WEEKLY count 0 until '' ''"},
        {{{"frequency", std::int64_t {2}}, {"interval", std::int64_t {10001}}, {"specifier", "M=3;D=+1SU"}},
         " every 1 WEEKLY count 0 until '' 'M=3;D=+1SU'"},
    };
    TempFolder folder;
    {
        SqliteWriter writer(folder / "Calendar.sqlitedb");
        createCalendarSchema(writer, CalendarSchema::Ios11);
        for (std::size_t index = 0; index < cases.size(); ++index) {
            const auto rowId = static_cast<std::int64_t>(index + 1);
            writer.insert("CalendarItem",
                          {{"ROWID", rowId},
                           {"summary", "Event " + std::to_string(rowId)},
                           {"start_date", 600000000.0 + static_cast<double>(index)},
                           {"start_tz", "Europe/Berlin; DROP"},
                           {"end_date", std::string("later")},
                           {"end_tz", std::string(65, 'A')}});
            SqlRow rule = cases[index].rule;
            rule.emplace_back("owner_id", rowId);
            writer.insert("Recurrence", rule);
        }
        writer.commit();
    }
    const std::vector<std::string> read = readAll(folder / "Calendar.sqlitedb");
    ASSERT_EQ(read.size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        EXPECT_EQ(read[index],
                  "'Event " + std::to_string(index + 1) + "' [] 2020-01-06 10:40:0" + std::to_string(index) +
                      " () to  ()" + cases[index].read);
    }
}

TEST(CalendarReader, ZoneNamesAreTakenOnlyWhenTheyLookLikeOne)
{
    EXPECT_EQ(calendarZoneName("America/Argentina/Buenos_Aires"), "America/Argentina/Buenos_Aires");
    EXPECT_EQ(calendarZoneName("Etc/GMT+5"), "Etc/GMT+5");
    EXPECT_EQ(calendarZoneName("_float"), "");
    EXPECT_EQ(calendarZoneName("../../etc/passwd"), "");
    EXPECT_EQ(calendarZoneName("Europe/Berlin\nX"), "");
    EXPECT_EQ(calendarZoneName(std::string(65, 'A')), "");
}

TEST(CalendarReader, MissingBrokenAndStoppedDatabasesFail)
{
    TempFolder folder;
    EXPECT_EQ(readAll(folder / "absent.sqlitedb", SQLITE_CANTOPEN), std::vector<std::string> {});
    writeFile(folder / "garbage.sqlitedb", std::string(4096, 'x'));
    EXPECT_EQ(readAll(folder / "garbage.sqlitedb", result::SqlFailed), std::vector<std::string> {});
    {
        SqliteWriter writer(folder / "other.sqlitedb");
        writer.execute("CREATE TABLE Calendar (ROWID INTEGER PRIMARY KEY, title TEXT);");
        writer.commit();
    }
    EXPECT_EQ(readAll(folder / "other.sqlitedb", result::SqlFailed), std::vector<std::string> {});

    writeCalendar(folder / "Calendar.sqlitedb", CalendarSchema::Ios11);
    {
        ReadLimits limits;
        limits.rows = 50; // the column probes take some, the items the rest: people are cut off
        const ReadScope scope(nullptr, limits);
        std::vector<CalendarEventRecord> events;
        EXPECT_EQ(readCalendarEvents(folder / "Calendar.sqlitedb", events), result::ReadLimitReached);
    }
    ReadStop stop;
    stop.stop();
    const ReadScope scope(&stop);
    EXPECT_EQ(readAll(folder / "Calendar.sqlitedb", result::Stopped), std::vector<std::string> {});
}

} // namespace
} // namespace lumidex
