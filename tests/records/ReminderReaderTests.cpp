// Tests of the reminder reader on the stores of iOS 16 (ZREMCDREMINDER), of iOS 13 to 15
// (ZREMCDOBJECT) and on Calendar.sqlitedb of iOS 12 and earlier, and on databases that hold none
// of them, are broken or are stopped.
#include "platform/ResultCodes.h"
#include "records/CategoryLocations.h"
#include "records/ReadControl.h"
#include "records/ReminderReader.h"
#include "tests/fixtures/OrganizerDatabases.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>

namespace lumidex {
namespace {

using namespace fixtures;

// Builds one line per reminder and lists optional parts only when they are set, so an expected
// string names just the fields a row filled; an unset date shows as ''.
std::string describe(const ReminderRecord& reminder)
{
    std::ostringstream line;
    line << "'" << reminder.title << "' in '" << reminder.listName << "' due '" << reminder.dueText << "'"
         << (reminder.dueAllDay ? " all day" : "") << " created '" << reminder.createdText << "'";
    if (!reminder.notes.empty()) {
        line << " notes '" << reminder.notes << "'";
    }
    if (reminder.completed) {
        line << " done '" << reminder.completedText << "'";
    }
    if (reminder.priority != 0) {
        line << " priority " << reminder.priority;
    }
    if (reminder.flagged) {
        line << " flagged";
    }
    if (reminder.isDeleted != 0) {
        // deletedSourceName gives the word in parentheses, 'trash' for the rows expected below.
        line << " deleted (" << deletedSourceName(reminder.deletedSource) << ")";
    }
    return line.str();
}

// Checks the result code with EXPECT rather than ASSERT and still returns the lines, so a failing
// read can also be checked to give none.
std::vector<std::string> readAll(const std::string& path, std::int32_t expected = result::Success)
{
    std::vector<ReminderRecord> reminders;
    EXPECT_EQ(readReminders(path, reminders), expected);
    std::vector<std::string> lines;
    for (const ReminderRecord& reminder : reminders) {
        lines.push_back(describe(reminder));
    }
    return lines;
}

// Shared by the iOS 16 and iOS 13 tests, so both layouts must give these three lines in this
// order. Dates count seconds from 2001-01-01 00:00:00: 600000000 is 2020-01-06 10:40:00, 599913600
// is 86400 s (one day) earlier, 631152000 is 7305 days of 86400 s, i.e. 2021-01-01, and 631065600
// is one day before that.
const std::vector<std::string> storeReminders = {
    "'Buy milk' in 'Groceries' due '2020-01-06 10:40:00' created '2020-01-05 10:40:00' notes 'two litres' "
    "priority 1 flagged",
    "'Pay rent' in 'Home' due '2021-01-01 00:00:00' all day created '' done '2020-12-31 00:00:00'",
    "'Old task' in '' due '' created '' deleted (trash)",
};

TEST(ReminderReader, TheStoresOfIos16ReadTheirRemindersAndLists)
{
    TempFolder folder;
    {
        SqliteWriter writer(folder / "Data-local.sqlite");
        createReminderSchema(writer, ReminderSchema::Ios16);
        // Reminders point at these rows through ZLIST = Z_PK.
        writer.insert("ZREMCDBASELIST",
                      {{"Z_PK", std::int64_t {1}}, {"Z_ENT", std::int64_t {5}}, {"ZNAME", "Groceries"}});
        writer.insert("ZREMCDBASELIST",
                      {{"Z_PK", std::int64_t {2}}, {"Z_ENT", std::int64_t {5}}, {"ZNAME", "Home"}});
        writer.insert("ZREMCDREMINDER",
                      {{"Z_PK", std::int64_t {1}},
                       {"ZTITLE", "Buy milk"},
                       {"ZNOTES", "two litres"},
                       {"ZDUEDATE", 600000000.0},
                       {"ZCREATIONDATE", 599913600.0},
                       {"ZLIST", std::int64_t {1}},
                       {"ZPRIORITY", std::int64_t {1}},
                       {"ZFLAGGED", std::int64_t {1}},
                       {"ZCOMPLETED", std::int64_t {0}},
                       {"ZMARKEDFORDELETION", std::int64_t {0}}});
        // There is no ZCREATIONDATE, so created is '' in the expected line; ZALLDAY 1 gives ' all
        // day'.
        writer.insert("ZREMCDREMINDER",
                      {{"Z_PK", std::int64_t {2}},
                       {"ZTITLE", "Pay rent"},
                       {"ZDUEDATE", 631152000.0},
                       {"ZALLDAY", std::int64_t {1}},
                       {"ZLIST", std::int64_t {2}},
                       {"ZCOMPLETED", std::int64_t {1}},
                       {"ZCOMPLETIONDATE", 631065600.0}});
        // ZLIST 7 names no list row, giving an empty list name, and ZMARKEDFORDELETION 1 makes it
        // a deleted reminder with source trash.
        writer.insert("ZREMCDREMINDER",
                      {{"Z_PK", std::int64_t {3}},
                       {"ZTITLE", "Old task"},
                       {"ZLIST", std::int64_t {7}},
                       {"ZMARKEDFORDELETION", std::int64_t {1}}});
        // Committed, and the writer is destroyed at the closing brace, before the reader opens the
        // file.
        writer.commit();
    }
    EXPECT_EQ(readAll(folder / "Data-local.sqlite"), storeReminders);
}

TEST(ReminderReader, TheStoresOfIos13KeepRemindersAmongListsInOneTable)
{
    TempFolder folder;
    {
        SqliteWriter writer(folder / "Data-local.sqlite");
        createReminderSchema(writer, ReminderSchema::Ios13);
        // Lists and reminders share ZREMCDOBJECT and are told apart only by Z_ENT, using these two
        // entity numbers.
        const SqlValue list = listEntityIos13;
        const SqlValue reminder = reminderEntityIos13;
        writer.insert("ZREMCDOBJECT", {{"Z_PK", std::int64_t {1}}, {"Z_ENT", list}, {"ZNAME", "Groceries"}});
        writer.insert("ZREMCDOBJECT", {{"Z_PK", std::int64_t {2}}, {"Z_ENT", list}, {"ZNAME", "Home"}});
        // The title column of this layout is ZTITLE1.
        writer.insert("ZREMCDOBJECT",
                      {{"Z_PK", std::int64_t {3}},
                       {"Z_ENT", reminder},
                       {"ZTITLE1", "Buy milk"},
                       {"ZNOTES", "two litres"},
                       {"ZDUEDATE", 600000000.0},
                       {"ZCREATIONDATE", 599913600.0},
                       {"ZLIST", std::int64_t {1}},
                       {"ZPRIORITY", std::int64_t {1}},
                       {"ZFLAGGED", std::int64_t {1}}});
        // ZTITLE1 is empty and ZTITLE holds the title; the expected 'Pay rent' shows that the
        // reader takes ZTITLE in that case.
        writer.insert("ZREMCDOBJECT",
                      {{"Z_PK", std::int64_t {4}},
                       {"Z_ENT", reminder},
                       {"ZTITLE", "Pay rent"},
                       {"ZTITLE1", ""},
                       {"ZDUEDATE", 631152000.0},
                       {"ZALLDAY", std::int64_t {1}},
                       {"ZLIST", std::int64_t {2}},
                       {"ZCOMPLETED", std::int64_t {1}},
                       {"ZCOMPLETIONDATE", 631065600.0}});
        // There is no ZLIST, so the list name stays '', as with the iOS 16 row that names list 7.
        writer.insert("ZREMCDOBJECT",
                      {{"Z_PK", std::int64_t {5}},
                       {"Z_ENT", reminder},
                       {"ZTITLE1", "Old task"},
                       {"ZMARKEDFORDELETION", std::int64_t {1}}});
        writer.commit();
    }
    EXPECT_EQ(readAll(folder / "Data-local.sqlite"), storeReminders);
}

TEST(ReminderReader, OlderCalendarsKeepRemindersAsCalendarItemsAndStoresAppend)
{
    TempFolder folder;
    {
        SqliteWriter writer(folder / "Calendar.sqlitedb");
        // In the older calendar layout reminders are CalendarItem rows, and their list is a
        // Calendar row.
        createCalendarSchema(writer, CalendarSchema::Ios11);
        writer.insert("Calendar", {{"ROWID", std::int64_t {1}}, {"title", "Groceries"}});
        writer.insert("CalendarItem",
                      {{"summary", "Buy milk"},
                       {"description", "two litres"},
                       {"due_date", 600000000.0},
                       {"creation_date", 599913600.0},
                       {"calendar_id", std::int64_t {1}},
                       {"priority", std::int64_t {1}},
                       {"entity_type", std::int64_t {3}}});
        // entity_type 2 is not 3, and this row appears nowhere in the result: here only rows of
        // type 3 come out as reminders.
        writer.insert(
            "CalendarItem",
            {{"summary", "Meeting"}, {"start_date", 600000000.0}, {"entity_type", std::int64_t {2}}});
        // Without calendar_id the list is '', and a completion_date alone is enough for the '
        // done' part.
        writer.insert("CalendarItem",
                      {{"summary", "Pay rent"},
                       {"due_date", 631152000.0},
                       {"due_all_day", std::int64_t {1}},
                       {"completion_date", 631065600.0},
                       {"entity_type", std::int64_t {3}}});
        writer.commit();
    }
    // A record from an earlier read sits in the vector; the size of 3 shows that readReminders
    // appends rather than replacing.
    std::vector<ReminderRecord> reminders(1);
    reminders.front().title = "from another store";
    ASSERT_EQ(readReminders(folder / "Calendar.sqlitedb", reminders), result::Success);
    ASSERT_EQ(reminders.size(), 3u);
    EXPECT_EQ(reminders[0].title, "from another store");
    // This layout sets no flag, so there is no ' flagged' part, though priority 1 still shows.
    EXPECT_EQ(describe(reminders[1]),
              "'Buy milk' in 'Groceries' due '2020-01-06 10:40:00' created '2020-01-05 "
              "10:40:00' notes 'two litres' priority 1");
    EXPECT_EQ(describe(reminders[2]),
              "'Pay rent' in '' due '2021-01-01 00:00:00' all day created '' done '2020-12-31 00:00:00'");
}

TEST(ReminderReader, DatabasesWithoutRemindersGiveNoneAndOthersFail)
{
    TempFolder folder;
    {
        // A store whose entity table names no reminder entity cannot tell its reminders apart.
        SqliteWriter writer(folder / "Data-empty.sqlite");
        // Z_PRIMARYKEY names entity 19 only as REMCDList, so the one ZREMCDOBJECT row is a list;
        // reading succeeds with no reminders.
        writer.execute("CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR);"
                       "INSERT INTO Z_PRIMARYKEY VALUES (19, 'REMCDList');"
                       "CREATE TABLE ZREMCDOBJECT (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, ZTITLE1 VARCHAR);"
                       "INSERT INTO ZREMCDOBJECT VALUES (1, 19, 'Groceries');");
        writer.commit();
    }
    EXPECT_EQ(readAll(folder / "Data-empty.sqlite"), std::vector<std::string> {});
    {
        SqliteWriter writer(folder / "old.sqlitedb");
        // A CalendarItem table without an entity_type column gives Success and no reminders,
        // unlike a file with none of the known tables.
        writer.execute("CREATE TABLE CalendarItem (ROWID INTEGER PRIMARY KEY, summary TEXT);"
                       "INSERT INTO CalendarItem VALUES (1, 'Meeting');");
        writer.commit();
    }
    EXPECT_EQ(readAll(folder / "old.sqlitedb"), std::vector<std::string> {}) << "no kind: no reminder";
    // A missing file gives SQLite's own SQLITE_CANTOPEN rather than a result:: code.
    EXPECT_EQ(readAll(folder / "absent.sqlite", SQLITE_CANTOPEN), std::vector<std::string> {});
    // 4096 bytes of 'x' make no SQLite header, so the read fails with SqlFailed.
    writeFile(folder / "garbage.sqlite", std::string(4096, 'x'));
    EXPECT_EQ(readAll(folder / "garbage.sqlite", result::SqlFailed), std::vector<std::string> {});
    {
        // The file holds only an unknown table, so no layout matches, and that is a failure rather
        // than an empty success.
        SqliteWriter writer(folder / "other.sqlite");
        writer.execute("CREATE TABLE ZOTHER (Z_PK INTEGER PRIMARY KEY);");
        writer.commit();
    }
    EXPECT_EQ(readAll(folder / "other.sqlite", result::SqlFailed), std::vector<std::string> {});
    // The stop is raised before the read, and the scope lasts to the end of the test, so even the
    // file that read fine above returns Stopped with nothing.
    ReadStop stop;
    stop.stop();
    const ReadScope scope(&stop);
    EXPECT_EQ(readAll(folder / "Data-empty.sqlite", result::Stopped), std::vector<std::string> {});
}

TEST(ReminderReader, StorePathsAreKnownByTheirFolderAndName)
{
    // Accepted names sit directly in Container_v1/Stores and are Data- followed by a non-empty
    // part and .sqlite.
    EXPECT_TRUE(isReminderStorePath("Library/Reminders/Container_v1/Stores/Data-local.sqlite"));
    EXPECT_TRUE(isReminderStorePath("Container_v1/Stores/Data-4E1F7C2A-90AB-4C1D-8E2F-1A2B3C4D5E6F.sqlite"));
    // A -wal suffix, an empty part after Data-, another prefix, a subfolder, a longer folder name
    // ending in Container_v1 and a bare name with no folder are each rejected.
    EXPECT_FALSE(isReminderStorePath("Container_v1/Stores/Data-local.sqlite-wal"));
    EXPECT_FALSE(isReminderStorePath("Container_v1/Stores/Data-.sqlite"));
    EXPECT_FALSE(isReminderStorePath("Container_v1/Stores/Other.sqlite"));
    EXPECT_FALSE(isReminderStorePath("Container_v1/Stores/sub/Data-local.sqlite"));
    EXPECT_FALSE(isReminderStorePath("XContainer_v1/Stores/Data-local.sqlite"));
    EXPECT_FALSE(isReminderStorePath("Data-local.sqlite"));
}

} // namespace
} // namespace lumidex
