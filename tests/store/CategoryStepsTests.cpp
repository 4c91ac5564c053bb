// Tests of the local backup's steps for voicemail, voice memos, calendar, reminders and Safari over
// fixture backups: the databases found through the manifest, their recordings found only where
// the manifest names them, what a backup lacks, and what cannot be read.
#include "platform/ResultCodes.h"
#include "store/BackupReader.h"
#include "store/LocalBackupRecovery.h"
#include "store/ScanRun.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/LoggedDatabase.h"
#include "tests/fixtures/OrganizerDatabases.h"
#include "tests/fixtures/SqliteWriter.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

namespace lumidex {
namespace {

using namespace fixtures;

// 2020-01-06 10:40 UTC in seconds since 2001, and in Unix seconds.
constexpr double someDay = 600000000.0;
// Voicemail rows take their date as someUnixDay, in Unix seconds, while every other fixture row
// takes someDay, in seconds since 2001.
constexpr std::int64_t someUnixDay = 1578307200;

// Gives each test its own temporary folder and a BackupReader whose three folders all lie inside
// it. Every test builds its backups below temp / "root" and then scans them through this reader.
class CategoryStepsTest : public ::testing::Test
{
protected:
    // The reader is built from temp, and temp is declared before it, so temp is initialised first
    // and its path is ready when the reader's folders are formed.
    CategoryStepsTest()
        : reader({temp / "appdata", temp / "root", temp / "tmpbackups"})
    { }

    // Writes a database with `write` and adds it to the backup.
    void addDatabase(BackupBuilder& backup, const std::string& domain, const std::string& path,
                     const std::function<void(SqliteWriter&)>& write)
    {
        // One staging path serves every call. Only the bytes read from it go into the backup,
        // never the path itself.
        const std::string staging = temp / "staging.db";
        {
            // The writer lives in its own block so it is gone before readFile takes the staging
            // bytes. commit comes before that, so the written rows are in the file.
            SqliteWriter writer(staging);
            write(writer);
            writer.commit();
        }
        // The backup gets a copy of the bytes, so a later call may write the staging path again
        // without touching this entry.
        backup.addFile(domain, path, readFile(staging));
    }

    // Runs one whole scan synchronously. The reader is pointed at the folder's summary, a recovery
    // source is attached to it, and a ScanRun is started and waited on, so the returned run holds
    // final results. EXPECT_EQ is used rather than ASSERT_EQ because gtest allows ASSERT only in
    // functions that return void.
    std::unique_ptr<ScanRun> scan(const std::string& folder)
    {
        BackupSummary summary;
        EXPECT_EQ(reader.readBackupSummary(summary, folder), 0);
        reader.setCurrentBackup(summary);
        // attach takes the reader's address. The reader is a fixture member, so it outlives every
        // run a test holds.
        auto source = std::make_unique<CLocalBuckupRecovery>();
        source->attach(&reader);
        // ScanEvents {} leaves every handler empty, so nothing is reported back while this scan
        // runs.
        auto run = std::make_unique<ScanRun>(std::move(source), "", ScanEvents {});
        run->start();
        run->waitUntilFinished();
        return run;
    }

    TempFolder temp;
    BackupReader reader;
};

// Writes three voicemails a minute apart, each showing one rule. Row 1 comes from a number in the
// address book. Row 2 has a nonzero trashed_date, so it counts as deleted. Row 3 comes from a
// short code.
void writeVoicemails(SqliteWriter& writer)
{
    createVoicemailSchema(writer, VoicemailSchema::Ios9);
    writer.insert("voicemail",
                  {{"ROWID", std::int64_t {1}},
                   {"date", someUnixDay},
                   {"sender", "+15550100001"},
                   {"duration", std::int64_t {12}},
                   {"trashed_date", std::int64_t {0}}});
    writer.insert("voicemail",
                  {{"ROWID", std::int64_t {2}},
                   {"date", someUnixDay + 60},
                   {"sender", "+15550100002"},
                   {"duration", std::int64_t {5}},
                   {"trashed_date", std::int64_t {600000000}}});
    writer.insert("voicemail",
                  {{"ROWID", std::int64_t {3}},
                   {"date", someUnixDay + 120},
                   {"sender", "611"},
                   {"duration", std::int64_t {3}},
                   {"trashed_date", std::int64_t {0}}});
}

// The third recording is named by the manifest but removed after write(), and the second lies in a
// subfolder. This checks that a recording is attached only when the manifest names that exact file
// and the file exists.
TEST_F(CategoryStepsTest, VoicemailsTakeTheirCallersNameAndOnlyTheRecordingsTheManifestNames)
{
    BackupBuilder backup(temp / "root/voicemail", ManifestFormat::Database);
    addDatabase(backup, "HomeDomain", "Library/Voicemail/voicemail.db", writeVoicemails);
    // addFile returns the stored file's id, which storedPath later turns into the path row 1's
    // record must carry. The 326 bytes ("#!AMR\n" plus 320 zeros) make it a small recording.
    const std::string first =
        backup.addFile("HomeDomain", "Library/Voicemail/1.amr", "#!AMR\n" + std::string(320, '\0'));
    // The second one's recording lies in another folder: not its file.
    backup.addFile("HomeDomain", "Library/Voicemail/old/2.amr", "#!AMR\n");
    backup.addFile("HomeDomain", "Library/Voicemail/3.amr", "#!AMR\n");
    const std::string book = temp / "book.db";
    AddressBookPerson ann;
    ann.first = std::string("Ann");
    // The field holds two forms of one number, and the second is exactly row 1's sender,
    // +15550100001.
    ann.phone = std::string("+1 555 0100 001 +15550100001");
    AddressBookPerson carrier;
    carrier.first = std::string("Carrier");
    // A contact with the short code 611 exists, yet row 3 from 611 must take no name, so a match
    // on a short code is not enough.
    carrier.phone = std::string("611");
    writeAddressBook(book, AddressBookLayout::Newer, {ann, carrier});
    backup.addFile("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", readFile(book));
    // write() lays out the stored files, so a file can only be removed after it. That leaves the
    // manifest naming a file that is not on disk.
    backup.write();
    // The manifest names the third recording, but its stored file is gone.
    std::filesystem::remove(backup.storedPath(storedFileId("HomeDomain", "Library/Voicemail/3.amr")));

    auto run = scan(backup.folder());
    EXPECT_EQ(run->categoryResult(ItemKind::Voicemail), 0);
    const std::vector<VoicemailRecord>& voicemails = run->results().voicemails;
    // ASSERT stops the test here if the count is wrong, so the indexing below never leaves the
    // vector.
    ASSERT_EQ(voicemails.size(), 3u);
    // The expected order follows from the rows: trashed row 2 comes first, then the live rows
    // newest first, so row 3 (date +120) comes before row 1 (date +0).
    EXPECT_EQ(voicemails[0].rowId, 2) << "the trashed one first";
    EXPECT_EQ(voicemails[0].isDeleted, 1);
    EXPECT_EQ(voicemails[1].rowId, 3) << "then newest first";
    EXPECT_EQ(voicemails[2].rowId, 1);
    EXPECT_EQ(voicemails[2].audioPath, backup.storedPath(first));
    EXPECT_EQ(voicemails[0].audioPath, "") << "the manifest names no 2.amr beside the database";
    EXPECT_EQ(voicemails[1].audioPath, "") << "the backup lacks its file";
    EXPECT_EQ(voicemails[2].contactName, "Ann");
    EXPECT_EQ(voicemails[1].contactName, "") << "a short code takes no name";
    // findItem's result is dereferenced without a check, so the item must exist in the statistics.
    // The lambda returns 0 because withStatistics takes an int-returning callback.
    run->withStatistics([](CStatisticsObj& statistics) {
        EXPECT_EQ(statistics.entries()[*statistics.findItem(ItemKind::Voicemail, 2)].size,
                  CStatisticsObj::minimumItemSize)
            << "a small recording counts as the smallest item";
        return 0;
    });
}

// There are three memos. "Idea" has a path relative to the recordings folder. "Escape" climbs out
// with "..". "Gone" carries an eviction date and an absolute device path whose last component is
// b.m4a.
TEST_F(CategoryStepsTest, MemosFindTheirRecordingsBesideTheirDatabaseAndNeverOutsideIt)
{
    const std::string group = "AppDomainGroup-group.com.apple.VoiceMemos.shared";
    BackupBuilder backup(temp / "root/memos", ManifestFormat::Database);
    addDatabase(backup, group, "Recordings/CloudRecordings.db", [](SqliteWriter& writer) {
        createVoiceMemoSchema(writer, VoiceMemoSchema::CloudRecordings);
        writer.insert(
            "ZCLOUDRECORDING",
            {{"ZDATE", someDay}, {"ZDURATION", 4.0}, {"ZENCRYPTEDTITLE", "Idea"}, {"ZPATH", "a.m4a"}});
        writer.insert("ZCLOUDRECORDING",
                      {{"ZDATE", someDay + 60},
                       {"ZDURATION", 2.0},
                       {"ZENCRYPTEDTITLE", "Escape"},
                       {"ZPATH", "../Library/SMS/sms.db"}});
        // No ZDURATION is given. ZEVICTIONDATE makes this memo deleted, and the test still expects
        // its audio to resolve to the b.m4a entry beside the database.
        writer.insert("ZCLOUDRECORDING",
                      {{"ZDATE", someDay + 120},
                       {"ZENCRYPTEDTITLE", "Gone"},
                       {"ZEVICTIONDATE", someDay + 200},
                       {"ZPATH", "/var/mobile/Media/Recordings/b.m4a"}});
    });
    // a.m4a is 2000 bytes and b.m4a is 4000, so the size check below can tell which recording a
    // memo counted.
    const std::string sound(2000, 's');
    const std::string a = backup.addFile(group, "Recordings/a.m4a", sound);
    const std::string b = backup.addFile(group, "Recordings/b.m4a", sound + sound);
    // What the escaping path would name if it were followed from the recordings folder.
    backup.addFile(group, "Library/SMS/sms.db", "not a recording");
    // An older store is left unread while the newer one gives memos.
    addDatabase(backup, "MediaDomain", "Media/Recordings/Recordings.db", [](SqliteWriter& writer) {
        createVoiceMemoSchema(writer, VoiceMemoSchema::Recordings);
        writer.insert("ZRECORDING", {{"ZDATE", someDay}, {"ZCUSTOMLABEL", "Old"}, {"ZPATH", "old.m4a"}});
    });
    backup.write();

    auto run = scan(backup.folder());
    EXPECT_EQ(run->categoryResult(ItemKind::VoiceMemos), 0);
    const std::vector<VoiceMemoRecord>& memos = run->results().voiceMemos;
    // The memos come newest first: Gone (+120), then Escape (+60), then Idea (+0).
    ASSERT_EQ(memos.size(), 3u);
    EXPECT_EQ(memos[0].title, "Gone");
    EXPECT_EQ(memos[0].isDeleted, 1);
    EXPECT_EQ(memos[0].audioPath, backup.storedPath(b));
    EXPECT_EQ(memos[1].title, "Escape");
    EXPECT_EQ(memos[1].fileName, "");
    EXPECT_EQ(memos[1].audioPath, "") << "a path with \"..\" names no file";
    EXPECT_EQ(memos[2].audioPath, backup.storedPath(a));
    // The lambda captures by reference to reach sound. Item 0 is "Gone", whose 4000-byte recording
    // is 2 * sound.size().
    run->withStatistics([&](CStatisticsObj& statistics) {
        EXPECT_EQ(statistics.entries()[*statistics.findItem(ItemKind::VoiceMemos, 0)].size, 2 * sound.size())
            << "a memo counts as its recording";
        return 0;
    });
    // Every reading the source recorded is checked, so the older Recordings.db must not be among
    // the databases the scan read.
    for (const DatabaseReading& reading : run->source().databaseReadings()) {
        EXPECT_NE(reading.file, "MediaDomain/Media/Recordings/Recordings.db");
    }
}

TEST_F(CategoryStepsTest, ABackupWithoutTheDatabasesHasEmptyCategoriesAndNothingUnread)
{
    // An Mbdb manifest is used here, while most other tests use the database form of the manifest.
    BackupBuilder backup(temp / "root/empty", ManifestFormat::Mbdb);
    // This file belongs to none of the categories under test, so the backup is not empty but holds
    // none of their databases.
    backup.addFile("HomeDomain", "Library/Preferences/x.plist", std::string(600, 'p'));
    // Named by the manifest, but its stored file is gone: the backup lacks it.
    const std::string calendar =
        backup.addFile("HomeDomain", "Library/Calendar/Calendar.sqlitedb", "placeholder");
    backup.write();
    std::filesystem::remove(backup.storedPath(calendar));

    auto run = scan(backup.folder());
    EXPECT_EQ(run->result(), 0);
    // Every listed category must end with result 0 and an existing category node with zero items.
    // An absent database yields an empty category, not a missing one or a failure.
    for (const ItemKind kind : {ItemKind::Voicemail, ItemKind::Reminders, ItemKind::Calendar,
                                ItemKind::VoiceMemos, ItemKind::SafariBookmark, ItemKind::AppDocument}) {
        EXPECT_EQ(run->categoryResult(kind), 0) << itemKindName(kind);
        run->withStatistics([kind](CStatisticsObj& statistics) {
            const CountNode* category = statistics.categoryNode(kind);
            EXPECT_TRUE(category != nullptr && category->items == 0) << itemKindName(kind);
            return 0;
        });
    }
    // The removed calendar is neither read nor reported as unread, which tells a missing file
    // apart from one that could not be read.
    EXPECT_TRUE(run->source().databaseReadings().empty());
    EXPECT_TRUE(run->unreadDatabases().empty());
}

// Each broken file stands for one kind of failure: a voicemail file that is not really SQLite, a
// calendar of 4096 filler bytes, and a cut-off history list. One good bookmarks database sits
// beside them.
TEST_F(CategoryStepsTest, DamagedDatabasesAreUnreadAndTheOtherCategoriesStillRead)
{
    BackupBuilder backup(temp / "root/damaged", ManifestFormat::Database);
    backup.addFile("HomeDomain", "Library/Voicemail/voicemail.db", "SQLite format 3 but not really");
    backup.addFile("HomeDomain", "Library/Calendar/Calendar.sqlitedb", std::string(4096, 'x'));
    backup.addFile("HomeDomain", "Library/Safari/History.plist", "<plist><dict><key>WebHistoryDates");
    addDatabase(backup, "HomeDomain", "Library/Safari/Bookmarks.db", [](SqliteWriter& writer) {
        createSafariBookmarksSchema(writer);
        writer.insert("bookmarks",
                      {{"id", std::int64_t {5}},
                       {"parent", std::int64_t {1}},
                       {"type", std::int64_t {0}},
                       {"title", "Search"},
                       {"url", "https://search.example/"},
                       {"order_index", std::int64_t {0}}});
    });
    backup.write();

    auto run = scan(backup.folder());
    EXPECT_EQ(run->result(), 0) << "a category that cannot be read ends no scan";
    EXPECT_EQ(run->categoryResult(ItemKind::Voicemail), result::SqlFailed);
    EXPECT_EQ(run->categoryResult(ItemKind::Calendar), result::SqlFailed);
    // No reminder store exists, so reminders fall back to the damaged calendar and share its
    // SqlFailed.
    EXPECT_EQ(run->categoryResult(ItemKind::Reminders), result::SqlFailed)
        << "without reminder stores the calendar's reminders are read";
    // A history list that does not parse gives result::Missing for the browser category, while its
    // bookmarks database is still read.
    EXPECT_EQ(run->categoryResult(ItemKind::SafariBookmark), result::Missing) << "the list did not parse";
    EXPECT_EQ(run->results().safariBookmarks.size(), 1u) << "the bookmarks were read all the same";

    // The calendar, read by the reminders too, is named once, by the category it belongs to.
    std::vector<std::string> unread;
    // Each unread entry becomes "kind file" so the whole list, order included, can be compared in
    // one check.
    for (const DatabaseReading& reading : run->unreadDatabases()) {
        unread.push_back(std::string(itemKindName(reading.kind)) + " " + reading.file);
    }
    // The expected order is voicemail, calendar, then the history list. The calendar appears only
    // under Calendar, although the reminders' fallback also failed on it.
    EXPECT_EQ(unread,
              (std::vector<std::string> {"Voicemail HomeDomain/Library/Voicemail/voicemail.db",
                                         "Calendar HomeDomain/Library/Calendar/Calendar.sqlitedb",
                                         "Safari Bookmark HomeDomain/Library/Safari/History.plist"}));
}

// Writes one list holding one live reminder with the given title, so each store yields exactly one
// reminder.
void writeReminderStore(SqliteWriter& writer, const char* title)
{
    createReminderSchema(writer, ReminderSchema::Ios16);
    writer.insert("ZREMCDBASELIST",
                  {{"Z_PK", std::int64_t {1}}, {"Z_ENT", std::int64_t {5}}, {"ZNAME", "List"}});
    writer.insert("ZREMCDREMINDER",
                  {{"Z_PK", std::int64_t {1}},
                   {"ZTITLE", title},
                   {"ZCREATIONDATE", someDay},
                   {"ZLIST", std::int64_t {1}},
                   {"ZMARKEDFORDELETION", std::int64_t {0}}});
}

// Writes one calendar with two items. Row 1 (entity_type 2) is what the scan returns as the
// calendar event. Row 2 (entity_type 3) is what the older backup below yields as its reminder when
// no store exists.
void writeCalendarWithTask(SqliteWriter& writer)
{
    createCalendarSchema(writer, CalendarSchema::Ios11);
    writer.insert("Calendar", {{"ROWID", std::int64_t {1}}, {"title", "Home"}});
    writer.insert("CalendarItem",
                  {{"ROWID", std::int64_t {1}},
                   {"summary", "Meeting"},
                   {"start_date", someDay},
                   {"start_tz", "UTC"},
                   {"end_date", someDay + 3600},
                   {"calendar_id", std::int64_t {1}},
                   {"entity_type", std::int64_t {2}}});
    writer.insert("CalendarItem",
                  {{"ROWID", std::int64_t {2}},
                   {"summary", "Old task"},
                   {"calendar_id", std::int64_t {1}},
                   {"entity_type", std::int64_t {3}}});
}

// The first backup has stores, so the calendar's task must not be added to the reminders. The
// second has only the calendar, so the task becomes the single reminder.
TEST_F(CategoryStepsTest, RemindersComeFromEveryStoreOrElseFromTheCalendar)
{
    BackupBuilder stores(temp / "root/stores", ManifestFormat::Database);
    // One store is in the home domain and one in the group domain, and both must be read.
    addDatabase(stores, "HomeDomain", "Library/Reminders/Container_v1/Stores/Data-local.sqlite",
                [](SqliteWriter& writer) { writeReminderStore(writer, "At home"); });
    addDatabase(stores, "AppDomainGroup-group.com.apple.reminders", "Container_v1/Stores/Data-A1B2.sqlite",
                [](SqliteWriter& writer) { writeReminderStore(writer, "In the group"); });
    // A journal and a file of another folder are no stores.
    stores.addFile("HomeDomain", "Library/Reminders/Container_v1/Stores/Data-local.sqlite-shm", "x");
    // This file is named like a store but lies outside Container_v1/Stores, so its "Stray"
    // reminder must not appear.
    addDatabase(stores, "HomeDomain", "Library/Reminders/Data-stray.sqlite",
                [](SqliteWriter& writer) { writeReminderStore(writer, "Stray"); });
    addDatabase(stores, "HomeDomain", "Library/Calendar/Calendar.sqlitedb", writeCalendarWithTask);
    stores.write();
    auto run = scan(stores.folder());
    EXPECT_EQ(run->categoryResult(ItemKind::Reminders), 0);
    // A multiset ignores order but keeps duplicates, so a store read twice would fail the
    // comparison.
    std::multiset<std::string> titles;
    for (const ReminderRecord& reminder : run->results().reminders) {
        titles.insert(reminder.title);
    }
    EXPECT_EQ(titles, (std::multiset<std::string> {"At home", "In the group"}));
    // Only the entity_type 2 row is an event; the task row is not counted among calendar events.
    ASSERT_EQ(run->results().calendarEvents.size(), 1u);
    EXPECT_EQ(run->results().calendarEvents[0].title, "Meeting");

    // This older Mbdb backup has no reminder stores, so the reminders come from the calendar.
    BackupBuilder older(temp / "root/older", ManifestFormat::Mbdb);
    addDatabase(older, "HomeDomain", "Library/Calendar/Calendar.sqlitedb", writeCalendarWithTask);
    older.write();
    auto olderRun = scan(older.folder());
    EXPECT_EQ(olderRun->categoryResult(ItemKind::Reminders), 0);
    ASSERT_EQ(olderRun->results().reminders.size(), 1u);
    EXPECT_EQ(olderRun->results().reminders[0].title, "Old task");
}

// The newer steps take no points of the bar but still report: a stop during one ends the scan there.
TEST_F(CategoryStepsTest, AStopDuringTheNewerStepsIsHeard)
{
    BackupBuilder backup(temp / "root/stopped", ManifestFormat::Database);
    // No reminder database: only the step's own report can hear the stop.
    addDatabase(backup, "HomeDomain", "Library/Voicemail/voicemail.db", writeVoicemails);
    backup.write();
    BackupSummary summary;
    ASSERT_EQ(reader.readBackupSummary(summary, backup.folder()), 0);
    reader.setCurrentBackup(summary);
    auto source = std::make_unique<CLocalBuckupRecovery>();
    source->attach(&reader);
    // The handler needs the run, but the run is built from the already-moved events. self bridges
    // that and is set before start, so the handler never sees null.
    ScanRun* self = nullptr;
    std::vector<std::int32_t> reported;
    ScanEvents events;
    events.reported = [&reported](std::int32_t value) { reported.push_back(value); };
    // stepFinished fires after each step. Stopping once the voicemail step ends means the stop
    // must be heard by the steps that follow.
    events.stepFinished = [&self](ScanStep step, const std::vector<ItemKind>&) {
        if (step == ScanStep::Voicemail) {
            self->stop();
        }
    };
    ScanRun run(std::move(source), "", std::move(events));
    self = &run;
    run.start();
    run.waitUntilFinished();
    EXPECT_EQ(run.result(), result::Stopped);
    // The voicemail step had finished before the stop, so its three rows are kept.
    EXPECT_EQ(run.results().voicemails.size(), 3u);
    // Reminders is the step that heard the stop and records Stopped. Calendar has no result at
    // all, because its step never ran.
    EXPECT_EQ(run.categoryResult(ItemKind::Reminders), result::Stopped);
    EXPECT_FALSE(run.categoryResult(ItemKind::Calendar).has_value()) << "the steps after it never ran";
    EXPECT_EQ(reported.back(), 98) << "the newer steps add nothing to the bar's points";
}

// A phone keeps its newest rows in the write-ahead log until SQLite checkpoints it.
TEST_F(CategoryStepsTest, RowsThatLiveOnlyInTheLogAreRead)
{
    // Writes a calendar with `events` rows an hour apart, each lasting 600 seconds. "before" gets
    // row 1 and "after" gets rows 1 and 2, so the log carries only row 2.
    const auto write = [this](const std::string& name, int events) {
        SqliteWriter writer(temp / name);
        createCalendarSchema(writer, CalendarSchema::Ios11);
        for (int row = 1; row <= events; ++row) {
            writer.insert("CalendarItem",
                          {{"ROWID", std::int64_t {row}},
                           {"summary", "Event " + std::to_string(row)},
                           {"start_date", someDay + row * 3600},
                           {"start_tz", "UTC"},
                           {"end_date", someDay + row * 3600 + 600},
                           {"entity_type", std::int64_t {2}}});
        }
        writer.commit();
    };
    write("before.db", 1);
    write("after.db", 2);
    // loggedDatabase yields the main file of the first database and a log holding what the second
    // adds, and both go into the backup under matching names.
    const LoggedDatabase logged = loggedDatabase(temp / "before.db", temp / "after.db");
    BackupBuilder backup(temp / "root/logged", ManifestFormat::Database);
    backup.addFile("HomeDomain", "Library/Calendar/Calendar.sqlitedb", logged.database);
    backup.addFile("HomeDomain", "Library/Calendar/Calendar.sqlitedb-wal", logged.log);
    backup.write();

    auto run = scan(backup.folder());
    EXPECT_EQ(run->categoryResult(ItemKind::Calendar), 0);
    ASSERT_EQ(run->results().calendarEvents.size(), 2u);
    // Event 2 starts at someDay + 7200 and Event 1 at someDay + 3600, so newest-first puts the row
    // that lives only in the log first.
    EXPECT_EQ(run->results().calendarEvents[0].title, "Event 2") << "the newest, from the log";
}

// History comes from two sources, the History.db item visited at someDay (600000000) and the plist
// entry at 300000000.0, both seconds since 2001. Bookmarks come from Bookmarks.db.
TEST_F(CategoryStepsTest, SafariReadsBothDatabasesAndTheOlderHistoryList)
{
    BackupBuilder backup(temp / "root/safari", ManifestFormat::Database);
    addDatabase(
        backup, "AppDomain-com.apple.mobilesafari", "Library/Safari/History.db", [](SqliteWriter& writer) {
            createSafariHistorySchema(writer, SafariHistorySchema::Ios11);
            writer.insert("history_items",
                          {{"id", std::int64_t {1}},
                           {"url", "https://news.example/"},
                           {"visit_count", std::int64_t {4}},
                           {"daily_visit_counts", SqlBlob {}},
                           {"should_recompute_derived_visit_counts", std::int64_t {0}}});
            writer.insert("history_visits",
                          {{"history_item", std::int64_t {1}}, {"visit_time", someDay}, {"title", "News"}});
        });
    backup.addFile("HomeDomain", "Library/Safari/History.plist",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>WebHistoryDates</key><array><dict><key></key><string>https://old.example/</string>"
                   "<key>title</key><string>Old page</string><key>lastVisitedDate</key>"
                   "<string>300000000.0</string><key>visitCount</key><integer>2</integer></dict></array>"
                   "</dict></plist>");
    addDatabase(backup, "HomeDomain", "Library/Safari/Bookmarks.db", [](SqliteWriter& writer) {
        createSafariBookmarksSchema(writer);
        // The scan reports this bookmark under parent 2 as a reading-list item, as the readingList
        // check below expects.
        writer.insert("bookmarks",
                      {{"id", std::int64_t {5}},
                       {"parent", std::int64_t {2}},
                       {"type", std::int64_t {0}},
                       {"title", "Later"},
                       {"url", "https://long.example/"},
                       {"order_index", std::int64_t {0}}});
    });
    backup.write();

    auto run = scan(backup.folder());
    EXPECT_EQ(run->categoryResult(ItemKind::SafariBookmark), 0);
    const ScanResults& results = run->results();
    ASSERT_EQ(results.safariBookmarks.size(), 1u);
    EXPECT_TRUE(results.safariBookmarks[0].readingList);
    ASSERT_EQ(results.safariHistory.size(), 2u);
    // 600000000 is later than 300000000, so the database's entry comes before the list's.
    EXPECT_EQ(results.safariHistory[0].url, "https://news.example/") << "newest first";
    EXPECT_EQ(results.safariHistory[1].url, "https://old.example/");
    EXPECT_EQ(results.safariHistory[1].visitCount, 2);
    run->withStatistics([](CStatisticsObj& statistics) {
        // The history group counts both sources, one item from the database and one from the list,
        // which makes two.
        EXPECT_EQ(statistics.groupNode(ItemKind::SafariBookmark, std::string(safariHistoryGroup))->items, 2u);
        return 0;
    });
}

} // namespace
} // namespace lumidex
