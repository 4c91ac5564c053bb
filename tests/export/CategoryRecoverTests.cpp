// Recover runs over the categories after the first five, on scan results made by hand: what
// each writes where, that every ticked item is one details row, that a recording the backup
// lacks is a failure row while its table row is still written, that names which collide take
// the next free name, and that a file that cannot be written is never reported as written.
#include "export/RecoverRun.h"
#include "platform/ErrorText.h"
#include "platform/ResultCodes.h"
#include "store/FileCopy.h"
#include "tests/fixtures/QuietSource.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <libical/ical.h>

namespace lumidex {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

// Overrides only copyFile, handing the progress callback to copyFileWithProgress, so the run's
// recordings and documents are really copied onto disk.
class CopyingSource : public QuietSource
{
public:
    std::int32_t copyFile(const std::string& source, const std::string& destination,
                          const CopyProgressCallback& progress) override
    {
        // The copy's result code is returned as is, so a failed copy reaches the run as that code.
        return copyFileWithProgress(source, destination, progress);
    }
};

class CategoryRecoverTest : public ::testing::Test
{
protected:
    // Writes one template per category into the temp folder, each with the title and content
    // placeholders and ending in "</" plus its own file name, then points the setup at the
    // templates and at an output folder that does not exist yet.
    CategoryRecoverTest()
    {
        for (const char* name :
             {"CallHistory.html", "Notes.html", "contacts.html", "Sms.html", "WhatsApp.html",
              "Voicemail.html", "VoiceMemos.html", "Calendar.html", "Reminders.html", "SafariHistory.html"}) {
            writeFile(temp / (std::string("templates/") + name),
                      std::string("<h1>{|title|}</h1>\n{|content|}</") + name);
        }
        setup.recoverRoot = temp / "out";
        setup.templateFolder = temp / "templates";
        setup.deviceName = "Anna's iPhone";
        // The fixture's stamp member is this same moment written as year through second, and the
        // tests expect it as the name of each category's dated folder.
        setup.startTime = 1709405110; // 2024-03-02 18:45:10 UTC
    }

    // Registers one spec per record, with the first field fixed at 10 and the record's deleted
    // flag, so the statistics hold as many items as the scan results and the run's total matches
    // the record count.
    template <typename Record>
    void add(ItemKind kind, const std::vector<Record>& records)
    {
        std::vector<ItemSpec> specs;
        for (const Record& record : records) {
            specs.push_back({10, record.isDeleted, {}});
        }
        statistics.addCategory(kind, specs);
    }

    // Three voicemails: one with audio, a twin whose date and caller give the same file name but
    // whose bytes and deleted flag differ, and one with no audio path and markup in its contact
    // name.
    void addVoicemails()
    {
        writeFile(temp / "backup/vm1", "#!AMR\nfirst");
        writeFile(temp / "backup/vm2", "#!AMR\nsecond");
        VoicemailRecord first;
        first.dateText = "2024-03-01 14:05:09";
        first.contactName = "Anna";
        first.sender = "+4930";
        first.duration = 12;
        first.audioPath = temp / "backup/vm1";
        VoicemailRecord twin = first; // same caller, same second: the same name
        twin.audioPath = temp / "backup/vm2";
        // The deleted flag shows as the status "deleted" in the page and the CSV, against "kept"
        // for the others.
        twin.isDeleted = 1;
        VoicemailRecord missing = first;
        missing.contactName = "<Bo>";
        // An empty audio path makes this item fail as not in the backup, while its table row is
        // still written.
        missing.audioPath.clear();
        results.voicemails = {first, twin, missing};
        add(ItemKind::Voicemail, results.voicemails);
    }

    // Three events: two in one calendar, one of them repeating, and an all-day event whose
    // calendar name holds a slash that must not become a folder.
    void addCalendar()
    {
        CalendarEventRecord meeting;
        meeting.rowId = 1;
        meeting.title = "Meeting";
        meeting.startText = "2024-03-04 09:30:00";
        meeting.endText = "2024-03-04 10:00:00";
        meeting.floating = true;
        meeting.calendarName = "Work";
        // The fields run frequency, interval, count, until and specifier; "D=0MO" becomes
        // BYDAY=MO, and an interval of 1 is left out, giving FREQ=WEEKLY;COUNT=4;BYDAY=MO.
        meeting.recurrence = {"WEEKLY", 1, 4, {}, "D=0MO"};
        CalendarEventRecord birthday;
        birthday.rowId = 2;
        birthday.title = "Birthday";
        birthday.allDay = true;
        birthday.floating = true;
        birthday.startText = "2024-06-01 00:00:00";
        birthday.endText = "2024-06-02 00:00:00";
        birthday.calendarName = "Home/Family";
        // A copy of the meeting with the rule cleared, so that calendar's file holds two events
        // and only the first has an RRULE.
        CalendarEventRecord review = meeting;
        review.rowId = 3;
        review.title = "Review";
        review.recurrence = {};
        results.calendarEvents = {meeting, birthday, review};
        add(ItemKind::Calendar, results.calendarEvents);
    }

    // The templates must load with result 0 before start; waitUntilFinished blocks until the run
    // is done, so the counts, rows and files are final when the run is returned.
    std::unique_ptr<RecoverRun> run()
    {
        auto recover = std::make_unique<RecoverRun>(statistics, results, source, setup, RecoverEvents {});
        EXPECT_EQ(recover->loadTemplates(), 0);
        recover->start();
        recover->waitUntilFinished();
        return recover;
    }

    // Maps a path under the output folder to its full path in the temp folder, as the run's rows
    // report it.
    std::string out(const std::string& path) const { return temp / ("out/" + path); }

    TempFolder temp;
    CopyingSource source;
    RecoverSetup setup;
    ScanResults results;
    CStatisticsObj statistics;
    const std::string stamp = "20240302184510";
};

// The rows come in the order the test asserts: the item without audio first, then the two copies.
TEST_F(CategoryRecoverTest, VoicemailsAreCopiedByDateAndCallerWithTheirTables)
{
    addVoicemails();
    auto recover = run();
    const std::string folder = "Voicemail/" + stamp + "/";
    const RecoverCounts counts = recover->counts();
    // The failure counts as done: done covers every item handled, and failed is a part of it.
    EXPECT_EQ(counts.total, 3);
    EXPECT_EQ(counts.done, 3);
    EXPECT_EQ(counts.failed, 1);
    const std::vector<RecoverRow> rows = recover->rows();
    ASSERT_EQ(rows.size(), 3u);
    // A recording's name is its date text with the colons turned to dots, then the contact name,
    // kept with its angle brackets.
    EXPECT_EQ(rows[0].path, out(folder + "2024-03-01 14.05.09 <Bo>.amr"));
    EXPECT_TRUE(rows[0].failed);
    EXPECT_EQ(rows[0].error, result::NotInBackup);
    // The first of two colliding names is plain, and the second takes "(1)" before the extension.
    EXPECT_EQ(rows[1].path, out(folder + "2024-03-01 14.05.09 Anna.amr"));
    EXPECT_EQ(rows[2].path, out(folder + "2024-03-01 14.05.09 Anna(1).amr"))
        << "a colliding name takes the next";
    EXPECT_EQ(readFile(out(folder + "2024-03-01 14.05.09 Anna(1).amr")), "#!AMR\nsecond");
    // The item without audio leaves no file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(out(folder + "2024-03-01 14.05.09 <Bo>.amr")));

    const std::string page = readFile(out(folder + "Voicemail.html"));
    // The page title comes from the template's title placeholder and ends with the device name.
    EXPECT_TRUE(page.starts_with("<h1>iPhone's Voicemail of Anna's iPhone</h1>")) << page;
    EXPECT_NE(page.find("<td>&lt;Bo&gt;</td>"), std::string::npos) << "the missing one's row is written";
    EXPECT_NE(page.find("<td>not in the backup</td>"), std::string::npos);
    // The link target is percent-encoded, spaces as %20 and the parentheses as %28 and %29, while
    // the link text stays as written.
    EXPECT_NE(page.find("<a href=\"2024-03-01%2014.05.09%20Anna%281%29.amr\">"), std::string::npos);
    EXPECT_NE(page.find("<td>deleted</td>"), std::string::npos);
    // The CSV starts with three fixed prefix bytes and the header, uses CR LF line ends, and puts
    // "not in the backup" in the File column where no copy was made.
    EXPECT_EQ(readFile(out(folder + "Voicemail.csv")),
              "\xEF\xBB\xBF"
              "From,Number,Date,Duration,Status,File\r\n"
              "Anna,+4930,2024-03-01 14:05:09,12,kept,2024-03-01 14.05.09 Anna.amr\r\n"
              "Anna,+4930,2024-03-01 14:05:09,12,deleted,2024-03-01 14.05.09 Anna(1).amr\r\n"
              "<Bo>,+4930,2024-03-01 14:05:09,12,kept,not in the backup\r\n");
}

TEST_F(CategoryRecoverTest, EveryNewCategoryIsWrittenAndCounted)
{
    addVoicemails();
    writeFile(temp / "backup/memo", "m4a bytes");
    VoiceMemoRecord memo;
    memo.title = "Choir";
    memo.dateText = "2023-12-24 18:00:00";
    memo.fileName = "20231224 180000.m4a";
    memo.audioPath = temp / "backup/memo";
    results.voiceMemos = {memo};
    add(ItemKind::VoiceMemos, results.voiceMemos);
    addCalendar();
    ReminderRecord milk;
    milk.title = "Milk";
    milk.listName = "Shopping";
    ReminderRecord call;
    call.title = "Call Bo";
    call.completed = true;
    results.reminders = {milk, call};
    add(ItemKind::Reminders, results.reminders);
    results.safariBookmarks = {{0, "Example", "https://example.org", "Favorites", false, DeletedSource::None},
                               {0, "Later", "https://later.example", "", true, DeletedSource::None}};
    results.safariHistory = {
        {0, "javascript:alert(1)", "Bad", "2024-01-01 10:00:00", 2, DeletedSource::None}};
    // Three specs for the Safari category: two bookmarks and one history visit.
    std::vector<ItemSpec> safari(3, ItemSpec {10, 0, {}});
    statistics.addCategory(ItemKind::SafariBookmark, safari);
    writeFile(temp / "backup/doc", "%PDF-1.7");
    results.appDocuments = {{8, "Reader/App", "manual.pdf", temp / "backup/doc"}};
    // The first field 8 and the folder name match the document record above it.
    statistics.addCategory(ItemKind::AppDocument, {{8, 0, "Reader/App"}});

    auto recover = run();
    const RecoverCounts counts = recover->counts();
    // Three voicemails, one memo, three events, two reminders, three Safari items and one
    // document.
    EXPECT_EQ(counts.total, 3 + 1 + 3 + 2 + 3 + 1);
    // When every write succeeds, the pages, CSVs and calendar files add no rows of their own.
    EXPECT_EQ(counts.done, counts.total) << "one row per item, nothing more";
    EXPECT_EQ(counts.failed, 1) << "the voicemail the backup lacks";

    // A memo's name is its title, then the date with dots, and the extension taken from its file
    // name.
    EXPECT_EQ(readFile(out("Voice Memos/" + stamp + "/Choir 2023-12-24 18.00.00.m4a")), "m4a bytes");
    EXPECT_NE(readFile(out("Voice Memos/" + stamp + "/Voice Memos.html")).find("<td>Choir</td>"),
              std::string::npos);

    const std::string work = readFile(out("Calendar/" + stamp + "/Work.ics"));
    icalcomponent* parsed = icalparser_parse_string(work.c_str());
    ASSERT_NE(parsed, nullptr);
    // The all-day event goes to its own calendar's file, so this one holds only the meeting and
    // the review.
    EXPECT_EQ(icalcomponent_count_components(parsed, ICAL_VEVENT_COMPONENT), 2);
    icalcomponent* meeting = icalcomponent_get_first_component(parsed, ICAL_VEVENT_COMPONENT);
    EXPECT_STREQ(
        icalproperty_get_value_as_string(icalcomponent_get_first_property(meeting, ICAL_RRULE_PROPERTY)),
        "FREQ=WEEKLY;COUNT=4;BYDAY=MO");
    icalcomponent_free(parsed);
    // The slash in the calendar name becomes an underscore in the file name, and the all-day start
    // is a bare DATE value.
    EXPECT_NE(readFile(out("Calendar/" + stamp + "/Home_Family.ics")).find("DTSTART;VALUE=DATE:20240601\r\n"),
              std::string::npos);
    EXPECT_NE(readFile(out("Calendar/" + stamp + "/Calendar.html")).find("<td>Birthday</td>"),
              std::string::npos);

    EXPECT_NE(readFile(out("Reminders/" + stamp + "/Shopping.ics")).find("SUMMARY:Milk\r\n"),
              std::string::npos);
    // A reminder with no list name goes to a file named after the category.
    const std::string unnamedList = readFile(out("Reminders/" + stamp + "/Reminders.ics"));
    EXPECT_NE(unnamedList.find("STATUS:COMPLETED\r\n"), std::string::npos) << "a list without a name";
    EXPECT_NE(readFile(out("Reminders/" + stamp + "/Reminders.html")).find("<td>Call Bo</td>"),
              std::string::npos);

    const std::string bookmarks = readFile(out("Safari/" + stamp + "/Bookmarks.html"));
    EXPECT_TRUE(bookmarks.starts_with("<!DOCTYPE NETSCAPE-Bookmark-file-1>"));
    // The reading-list bookmark gets its own folder in the bookmark file.
    EXPECT_NE(bookmarks.find("<H3>Reading List</H3>"), std::string::npos);
    const std::string history = readFile(out("Safari/" + stamp + "/History.html"));
    EXPECT_NE(history.find("<td>javascript:alert(1)</td>"), std::string::npos);
    // A javascript address is shown as text, so the history page holds no link at all.
    EXPECT_EQ(history.find("href"), std::string::npos);
    // The CSV puts the title before the address.
    EXPECT_NE(readFile(out("Safari/" + stamp + "/History.csv")).find("Bad,javascript:alert(1),"),
              std::string::npos);

    // Documents have no dated folder, and the slash in the app's folder becomes an underscore.
    EXPECT_EQ(readFile(out("App Documents/Reader_App/manual.pdf")), "%PDF-1.7");
}

TEST_F(CategoryRecoverTest, FilesThatCannotBeWrittenAreFailuresNeverSuccesses)
{
    addVoicemails();
    addCalendar();
    results.safariHistory = {{0, "https://a.example", "A", "", 1, DeletedSource::None}};
    // One spec for the one history visit.
    statistics.addCategory(ItemKind::SafariBookmark, {{10, 0, {}}});
    // A file where the folders should go: nothing below it can be made.
    writeFile(out("Calendar"), "in the way");
    // Each file stands where a category folder must be created, so no file of that category can be
    // written.
    writeFile(out("Safari"), "in the way");
    writeFile(out("Voicemail"), "in the way");
    auto recover = run();
    const RecoverCounts counts = recover->counts();
    EXPECT_EQ(counts.total, 3 + 3 + 1);
    // Failed equal to done means every row handled is a failure.
    EXPECT_EQ(counts.failed, counts.done);
    for (const RecoverRow& row : recover->rows()) {
        EXPECT_TRUE(row.failed) << row.path;
        // No failed row may carry the success status text.
        EXPECT_NE(row.status, "Success");
    }
    // The files beside the items add a failure row each: the voicemail page and CSV, the calendar
    // page and the history CSV; the history page's and the .ics files' rows are their items'.
    EXPECT_EQ(counts.done, counts.total + 4);
}

} // namespace
} // namespace lumidex
