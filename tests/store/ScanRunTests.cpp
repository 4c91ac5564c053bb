// Tests of the scan run: the order of steps, its events, the page's progress rules, pause and
// stop from another thread, the bounds of each step's database reading, and that nothing is left
// running when the run goes away.
#include "device/QuitRequests.h"
#include "platform/ResultCodes.h"
#include "records/CallHistoryReader.h"
#include "records/MessageReader.h"
#include "records/WhatsAppReader.h"
#include "store/ScanRun.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/CallHistoryDatabase.h"
#include "tests/fixtures/HostileDatabases.h"
#include "tests/fixtures/QuietSource.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <tuple>

namespace lumidex {
namespace {

using namespace std::chrono_literals;

// A data source whose open and steps only report the progress values they are given.
class ScriptedSource : public fixtures::QuietSource
{
public:
    // Returned by open only after every open report has been answered with 0.
    std::int32_t openResult = 0;
    // Progress values that open reports in order, and below them the values that each step
    // reports.
    std::vector<std::int32_t> openReports = {0, 1, 12};
    std::vector<std::int32_t> stepReports = {20, 30};
    // Holds "open:" plus the password, then each step's name, in the order the run calls them.
    std::vector<std::string> calls;
    // Set on the first report only, so the test can wait until the worker is inside its first
    // progress call.
    std::promise<void> firstReportReached;
    bool firstReportSignalled = false;
    // Real readers that a step runs by its name before its reports, and what they returned.
    std::map<std::string, std::function<std::int32_t()>> readers;
    std::map<std::string, std::int32_t> readResults;
    std::promise<void> readerStarted; // the first reader
    bool readerSignalled = false;
    // The databases each step reads, by its name, and every reading so far.
    std::map<std::string, std::vector<DatabaseReading>> stepReadings;
    std::vector<DatabaseReading> readings;

    std::int32_t attach(BackupReader*) override { return 0; }
    // Must be installed before open runs, because report calls m_progress, and an empty
    // std::function throws std::bad_function_call.
    std::int32_t setProgressCallback(ProgressCallback callback) override
    {
        m_progress = std::move(callback);
        return 0;
    }
    bool isLocalSource() const override { return true; }
    // Any non-zero answer to an open report ends open at once with that answer, and openResult is
    // never reached.
    std::int32_t open(const std::string& password) override
    {
        calls.push_back("open:" + password);
        for (const std::int32_t value : openReports) {
            if (const std::int32_t answer = report(value); answer != 0) {
                return answer;
            }
        }
        return openResult;
    }
    // Two messages of one conversation, 7. The run must fold them into one row whose text is
    // "new", the later one.
    std::int32_t scanMessages(ConversationMap& map) override
    {
        map[7] = {MessageRecord {0, 1, 70, 7, "2020-01-01 00:00:00", "+1", "", "old"},
                  MessageRecord {1, 0, 71, 7, "2020-01-02 00:00:00", "+1", "", "new"}};
        return step("messages");
    }
    std::int32_t scanMessageAttachments(std::vector<AttachmentItem>&) override { return step("attachments"); }
    // Ann is listed first, but the test expects Bo at position 0 of the results, so the run
    // reorders contacts.
    std::int32_t scanContacts(std::vector<ContactRecord>& contacts) override
    {
        contacts = {ContactRecord {0, "", "", "", "", "111", "", "Ann"},
                    ContactRecord {1, "", "", "", "", "", "", "Bo"}};
        return step("contacts", false);
    }
    std::int32_t scanNotes(std::vector<NoteRecord>&) override { return step("notes", false); }
    // The test expects +3 first, then +2 before +1 by date: the 2018 call outranks both newer
    // ones.
    std::int32_t scanCallHistory(std::vector<CallRecord>& calls) override
    {
        calls = {CallRecord {0, 1, 5, "2019-01-01 00:00:00", "+1", ""},
                 CallRecord {0, 0, 0, "2021-01-01 00:00:00", "+2", ""},
                 CallRecord {1, 0, 0, "2018-01-01 00:00:00", "+3", ""}};
        return step("calls", false);
    }
    // One camera roll item; the statistics test reads its size of 5000 back.
    std::int32_t scanCameraRollAndPhotoStream(std::vector<MediaFileItem>& cameraRoll,
                                              std::vector<MediaFileItem>&) override
    {
        cameraRoll = {{5000, "IMG_1.JPG", "/x/1"}};
        return step("cameraRoll");
    }
    std::int32_t getWhatsAppAttachments(std::vector<MediaFileItem>&) override
    {
        return step("whatsAppAttachments");
    }
    // Both files are in the Viewer group. The run is expected to split them into one App Photos
    // item and one App Videos item.
    std::int32_t scanAppFiles(std::vector<AppFileItem>& appFiles) override
    {
        appFiles = {{3000, "Viewer", "a.PNG", "/x/a"}, {4000, "Viewer", "b.MOV", "/x/b"}};
        return step("appFiles");
    }
    std::int32_t scanWhatsAppChats(WhatsAppChatMap&) override { return step("whatsAppChats"); }
    // Index 2 is the oldest voicemail (2019) and the only deleted one. The expected order +12,
    // +11, +10 puts it first, then 2021 before 2020.
    std::int32_t scanVoicemails(std::vector<VoicemailRecord>& voicemails) override
    {
        voicemails.resize(3);
        for (const auto& [index, date, sender] : {std::tuple {0, "2020-01-01 00:00:00", "+10"},
                                                  {1, "2021-01-01 00:00:00", "+11"},
                                                  {2, "2019-01-01 00:00:00", "+12"}}) {
            voicemails[index].dateText = date;
            voicemails[index].sender = sender;
        }
        voicemails[2].isDeleted = 1;
        return step("voicemails", false);
    }
    std::int32_t scanReminders(std::vector<ReminderRecord>& reminders) override
    {
        // The test expects "new" (February) before "old" (January).
        reminders.resize(2);
        reminders[0].title = "old";
        reminders[0].createdText = "2020-01-01 00:00:00";
        reminders[1].title = "new";
        reminders[1].createdText = "2020-02-01 00:00:00";
        return step("reminders", false);
    }
    std::int32_t scanCalendar(std::vector<CalendarEventRecord>& events) override
    {
        // The test expects "later" (March) before "first" (January).
        events.resize(2);
        events[0].title = "first";
        events[0].startText = "2020-01-01 09:00:00";
        events[1].title = "later";
        events[1].startText = "2020-03-01 09:00:00";
        return step("calendar", false);
    }
    std::int32_t scanVoiceMemos(std::vector<VoiceMemoRecord>& memos) override
    {
        // "gone" is deleted and dated 2018, yet it must come before "kept" from 2022: deleted
        // outranks date.
        memos.resize(2);
        memos[0].isDeleted = 1;
        memos[0].dateText = "2018-01-01 00:00:00";
        memos[0].title = "gone";
        memos[1].dateText = "2022-01-01 00:00:00";
        memos[1].title = "kept";
        return step("voiceMemos", false);
    }
    std::int32_t scanSafari(std::vector<SafariBookmarkRecord>& bookmarks,
                            std::vector<SafariHistoryRecord>& history) override
    {
        // The deleted bookmark "gone" is expected before "top". The history is expected in date
        // order only: d (2021), c (2020), e (2019).
        bookmarks.resize(2);
        bookmarks[0].title = "top";
        bookmarks[1].title = "gone";
        bookmarks[1].isDeleted = 1;
        history.resize(3);
        for (const auto& [index, url, visit] : {std::tuple {0, "https://c.example/", "2020-01-01 00:00:00"},
                                                {1, "https://d.example/", "2021-01-01 00:00:00"},
                                                {2, "https://e.example/", "2019-01-01 00:00:00"}}) {
            history[index].url = url;
            history[index].lastVisitText = visit;
        }
        return step("safari", false);
    }
    std::int32_t getAppDocuments(std::vector<AppFileItem>& documents) override
    {
        documents = {{9000, "Reader", "guide.pdf", "/x/g"}};
        return step("appDocuments");
    }
    // Readings pile up across steps in the order the run calls them, and the run takes its unread
    // list from here.
    std::vector<DatabaseReading> databaseReadings() const override { return readings; }

private:
    // Triggers firstReportReached only once, because a std::promise allows its value to be set
    // just one time.
    std::int32_t report(std::int32_t value)
    {
        if (!firstReportSignalled) {
            firstReportSignalled = true;
            firstReportReached.set_value();
        }
        return m_progress(value);
    }

    // A step that reports (a walk) returns the first non-zero answer; one that does not
    // report during its work ignores the answer to its closing report.
    std::int32_t step(const std::string& name, bool reportsDuringWork = true)
    {
        calls.push_back(name);
        if (const auto read = stepReadings.find(name); read != stepReadings.end()) {
            readings.insert(readings.end(), read->second.begin(), read->second.end());
        }
        if (const auto reader = readers.find(name); reader != readers.end()) {
            if (!readerSignalled) {
                readerSignalled = true;
                readerStarted.set_value();
            }
            const std::int32_t read = reader->second();
            readResults[name] = read;
            // Only a stop ends the step here; ReadLimitReached and other results go on to the
            // reports, and the step then returns 0.
            if (read == result::Stopped) {
                return read;
            }
        }
        for (const std::int32_t value : stepReports) {
            const std::int32_t answer = report(value);
            if (answer != 0 && reportsDuringWork) {
                return answer;
            }
        }
        return 0;
    }

    ProgressCallback m_progress;
};

// Callbacks append from the worker thread while the test thread may read these fields, so every
// access takes the lock.
struct Recorded
{
    std::mutex lock;
    std::vector<std::string> events;
    std::vector<std::int32_t> reported;
    std::vector<std::int32_t> shown;

    void add(std::string event)
    {
        std::lock_guard guard(lock);
        events.push_back(std::move(event));
    }
};

// Every callback captures recorded by reference, so recorded must outlive the run and its worker.
ScanEvents recordInto(Recorded& recorded)
{
    ScanEvents events;
    events.reported = [&](std::int32_t value) {
        std::lock_guard guard(recorded.lock);
        recorded.reported.push_back(value);
    };
    events.progressShown = [&](std::int32_t value) {
        std::lock_guard guard(recorded.lock);
        recorded.shown.push_back(value);
    };
    events.pageShown = [&] { recorded.add("pageShown"); };
    events.opened = [&] { recorded.add("opened"); };
    // Steps that fill nothing record a bare "step", which is how empty steps appear in the
    // expected events.
    events.stepFinished = [&](ScanStep, const std::vector<ItemKind>& filled) {
        std::string text = "step";
        for (const ItemKind kind : filled) {
            text += ":" + std::string(itemKindName(kind));
        }
        recorded.add(text);
    };
    events.wrongPassword = [&] { recorded.add("wrongPassword"); };
    events.failed = [&](std::int32_t code) { recorded.add("failed:" + std::to_string(code)); };
    events.finished = [&](std::int32_t result) { recorded.add("finished:" + std::to_string(result)); };
    return events;
}

TEST(ScanRun, RunsEveryStepInOrderAndKeepsTheResultsInListOrder)
{
    auto source = std::make_unique<ScriptedSource>();
    ScriptedSource& script = *source;
    Recorded recorded;
    ScanRun run(std::move(source), "secret", recordInto(recorded));
    run.start();
    run.waitUntilFinished();

    // The run's order is not the source's declaration order: the camera roll comes before
    // messages.
    EXPECT_EQ(script.calls,
              (std::vector<std::string> {"open:secret", "cameraRoll", "messages", "attachments", "contacts",
                                         "calls", "notes", "appFiles", "whatsAppChats", "whatsAppAttachments",
                                         "voicemails", "reminders", "calendar", "voiceMemos", "safari",
                                         "appDocuments"}));
    // Attachments, notes, WhatsApp chats and WhatsApp attachments fill nothing here, so they show
    // as bare "step" entries.
    EXPECT_EQ(recorded.events,
              (std::vector<std::string> {"pageShown", "opened", "step:Camera Roll", "step:Messages", "step",
                                         "step:Contacts", "step:Call History", "step",
                                         "step:App Photos:App Videos", "step", "step", "step:Voicemail",
                                         "step:Reminders", "step:Calendar", "step:Voice Memos",
                                         "step:Safari Bookmark", "step:App Document", "finished:0"}));
    EXPECT_EQ(run.result(), 0);
    EXPECT_TRUE(run.isFinished());

    const ScanResults& results = run.results();
    ASSERT_EQ(results.messages.size(), 1u);
    EXPECT_EQ(results.messages[0].text, "new") << "a conversation shows its newest message";
    EXPECT_EQ(results.messages[0].isDeleted, 1) << "deleted when any of its messages is";
    ASSERT_EQ(results.calls.size(), 3u);
    EXPECT_EQ(results.calls[0].address, "+3") << "deleted first";
    EXPECT_EQ(results.calls[1].address, "+2") << "then newest first";
    EXPECT_EQ(results.contacts[0].name, "Bo");
    EXPECT_EQ(results.appPhotos.size(), 1u);
    EXPECT_EQ(results.appVideos.size(), 1u);
    // The newer categories: newest first, then deleted first.
    const auto field = [](const auto& records, auto member) {
        std::vector<std::string> values;
        for (const auto& record : records) {
            values.push_back(record.*member);
        }
        return values;
    };
    EXPECT_EQ(field(results.voicemails, &VoicemailRecord::sender),
              (std::vector<std::string> {"+12", "+11", "+10"}));
    EXPECT_EQ(field(results.reminders, &ReminderRecord::title), (std::vector<std::string> {"new", "old"}));
    EXPECT_EQ(field(results.calendarEvents, &CalendarEventRecord::title),
              (std::vector<std::string> {"later", "first"}));
    EXPECT_EQ(field(results.voiceMemos, &VoiceMemoRecord::title),
              (std::vector<std::string> {"gone", "kept"}));
    EXPECT_EQ(field(results.safariBookmarks, &SafariBookmarkRecord::title),
              (std::vector<std::string> {"gone", "top"}));
    EXPECT_EQ(field(results.safariHistory, &SafariHistoryRecord::url),
              (std::vector<std::string> {"https://d.example/", "https://c.example/", "https://e.example/"}));
    EXPECT_EQ(results.appDocuments.size(), 1u);

    run.withStatistics([](CStatisticsObj& statistics) {
        // Per category: camera roll 1, messages 1, contacts 2, calls 3, app photos 1, app videos
        // 1, voicemails 3, reminders 2, calendar 2, voice memos 2, Safari 5 (2 bookmarks and 3
        // history entries), documents 1, which is 24 in all.
        EXPECT_EQ(statistics.root().items, 1u + 1 + 2 + 3 + 1 + 1 + 3 + 2 + 2 + 2 + 5 + 1);
        EXPECT_EQ(statistics.groupNode(ItemKind::AppVideos, "Viewer")->items, 1u);
        EXPECT_EQ(statistics.entries()[*statistics.findItem(ItemKind::CameraRoll, 0)].size, 5000u);
        EXPECT_EQ(statistics.entries()[*statistics.findItem(ItemKind::Contacts, 0)].extra, 1);
        // Safari's bookmarks come before its history, each in a group of its own.
        EXPECT_EQ(statistics.groupNode(ItemKind::SafariBookmark, std::string(safariBookmarksGroup))->items,
                  2u);
        EXPECT_EQ(statistics.groupNode(ItemKind::SafariBookmark, std::string(safariHistoryGroup))->items, 3u);
        EXPECT_EQ(statistics.entries()[*statistics.findItem(ItemKind::SafariBookmark, 0)].extra, 1);
        // Items 0 and 1 are the two bookmarks, so item 2 is the first history entry and must sit
        // in the history group.
        EXPECT_EQ(statistics.entries()[*statistics.findItem(ItemKind::SafariBookmark, 2)].node->name,
                  safariHistoryGroup);
        EXPECT_EQ(statistics.groupNode(ItemKind::AppDocument, "Reader")->items, 1u);
        EXPECT_EQ(statistics.entries()[*statistics.findItem(ItemKind::AppDocument, 0)].size, 9000u);
        // Every category's items can be ticked and filtered: the counters know all seventeen.
        statistics.setDeletedOnly(ItemKind::VoiceMemos, true);
        // Only memos[0] is deleted, so filtering to deleted items leaves exactly 1.
        EXPECT_EQ(statistics.categoryNode(ItemKind::VoiceMemos)->filtered, 1u);
        statistics.setTicked(*statistics.findCategory(ItemKind::Voicemail), false);
        EXPECT_EQ(statistics.categoryNode(ItemKind::Voicemail)->ticked, 0u);
        return 0;
    });
}

TEST(ScanRun, TheUnreadListHoldsTheDatabasesThatCouldNotBeReadWhole)
{
    auto source = std::make_unique<ScriptedSource>();
    const std::string sms = "HomeDomain/Library/SMS/sms.db";
    const std::string calls = "WirelessDomain/Library/CallHistory/call_history.db";
    // Readings with result 0, and readings that a stop ended, are left out of the unread list, so
    // only the SMS and call history readings remain.
    source->stepReadings = {
        {"messages", {{ItemKind::Messages, sms, result::SqlFailed}}},
        {"contacts", {{ItemKind::Contacts, "HomeDomain/Library/AddressBook/AddressBook.sqlitedb", 0}}},
        {"calls", {{ItemKind::CallHistory, calls, result::ReadLimitReached}}},
        {"notes", {{ItemKind::Notes, "HomeDomain/Library/Notes/notes.sqlite", result::Stopped}}},
        {"whatsAppChats", {{ItemKind::WhatsApp, "AppDomain-x/ChatStorage.sqlite", result::SqlFailed}}},
    };
    // The stop ends the WhatsApp step: what it could not read is the stop's doing, not the store's.
    source->readers["whatsAppChats"] = [] { return result::Stopped; };
    Recorded recorded;
    ScanRun run(std::move(source), "", recordInto(recorded));
    // Nothing has been read before start, so the list is empty.
    EXPECT_TRUE(run.unreadDatabases().empty());
    run.start();
    run.waitUntilFinished();
    // The WhatsApp reader's stop becomes the run's result, although every earlier step succeeded.
    EXPECT_EQ(run.result(), result::Stopped);

    const std::vector<DatabaseReading> unread = run.unreadDatabases();
    ASSERT_EQ(unread.size(), 2u);
    EXPECT_EQ(unread[0].kind, ItemKind::Messages);
    EXPECT_EQ(unread[0].file, sms);
    EXPECT_EQ(unread[0].result, result::SqlFailed);
    EXPECT_EQ(unread[1].kind, ItemKind::CallHistory);
    EXPECT_EQ(unread[1].file, calls);
    EXPECT_EQ(unread[1].result, result::ReadLimitReached);
}

TEST(ScanRun, TheBarFollowsThePagesRules)
{
    auto source = std::make_unique<ScriptedSource>();
    // Trace: 0 shows nothing, 1 shows 2, then 0 and 1 change nothing, 12 shows 12, then 12 and 5
    // change nothing. In the steps, 100 is shown as 99 and 50 changes nothing.
    source->openReports = {0, 1, 0, 1, 12, 12, 5};
    source->stepReports = {100, 50};
    Recorded recorded;
    ScanRun run(std::move(source), "", recordInto(recorded));
    run.start();
    run.waitUntilFinished();
    // There are seven open reports plus two reports from each of the 15 steps, which is 37.
    EXPECT_EQ(recorded.reported.size(), 7u + 15 * 2) << "every value the source reported";
    EXPECT_EQ(recorded.shown, (std::vector<std::int32_t> {2, 12, 99}))
        << "1 shows the page as 2, smaller or equal values change nothing, never 100";
    EXPECT_EQ(std::count(recorded.events.begin(), recorded.events.end(), "pageShown"), 1);
}

TEST(ScanRun, OpenFailuresAreReportedByKind)
{
    struct Case
    {
        std::int32_t openResult;
        std::vector<std::string> events;
    };
    // A wrong password neither fails nor finishes the run. A device backup stop finishes without a
    // failed event. The other codes send both failed and finished with the same code.
    for (const Case& c : {Case {result::WrongPassword, {"pageShown", "wrongPassword"}},
                          Case {result::Missing, {"pageShown", "failed:87", "finished:87"}},
                          Case {result::SqlFailed, {"pageShown", "failed:1006", "finished:1006"}},
                          Case {result::DeviceBackupStopped, {"pageShown", "finished:-1"}}}) {
        auto source = std::make_unique<ScriptedSource>();
        source->openResult = c.openResult;
        ScriptedSource& script = *source;
        Recorded recorded;
        ScanRun run(std::move(source), "", recordInto(recorded));
        run.start();
        run.waitUntilFinished();
        EXPECT_EQ(recorded.events, c.events) << c.openResult;
        EXPECT_EQ(script.calls.size(), 1u) << "no step runs after a failed open";
        EXPECT_EQ(run.result(), c.openResult);
    }
}

TEST(ScanRun, APausedScanWaitsInsideItsNextReportUntilResumed)
{
    auto source = std::make_unique<ScriptedSource>();
    ScriptedSource& script = *source;
    auto firstReport = script.firstReportReached.get_future();
    Recorded recorded;
    ScanRun run(std::move(source), "", recordInto(recorded));
    // Pausing before start means the worker blocks at its very first report.
    run.pause();
    run.start();
    firstReport.wait();
    // Gives a worker that ignored the pause time to run ahead, so the checks below would catch it.
    std::this_thread::sleep_for(50ms);
    {
        std::lock_guard guard(recorded.lock);
        // The reported event fires before the wait. The page only appears once a value above 0
        // arrives, so there is no event yet, not even pageShown.
        EXPECT_EQ(recorded.reported, std::vector<std::int32_t> {0})
            << "the worker waits inside its first report";
        EXPECT_TRUE(recorded.events.empty());
    }
    EXPECT_FALSE(run.isFinished());
    EXPECT_TRUE(run.isPaused());
    run.resume();
    run.waitUntilFinished();
    EXPECT_EQ(run.result(), 0);
    EXPECT_EQ(recorded.events.back(), "finished:0");
}

TEST(ScanRun, StopWhilePausedEndsTheScanWithTwo)
{
    auto source = std::make_unique<ScriptedSource>();
    auto firstReport = source->firstReportReached.get_future();
    Recorded recorded;
    // The quit counter outlives any one run, so the test compares it against its value before the
    // run.
    const std::int32_t quitBefore = quitRequests().load();
    ScanRun run(std::move(source), "", recordInto(recorded));
    run.pause();
    run.start();
    firstReport.wait();
    run.stop();
    run.waitUntilFinished();
    EXPECT_EQ(run.result(), result::Stopped);
    // A stop during open sends no pageShown, failed or wrongPassword event, only finished.
    EXPECT_EQ(recorded.events, std::vector<std::string> {"finished:2"}) << "a stop is no failure";
    // The stop also ends the pause.
    EXPECT_FALSE(run.isPaused());
    EXPECT_EQ(quitRequests().load(), quitBefore + 1) << "a running device backup hears the stop too";
}

TEST(ScanRun, AStopDuringAStepWithoutReportsTakesEffectAtTheNextWalk)
{
    auto source = std::make_unique<ScriptedSource>();
    ScriptedSource* script = source.get();
    Recorded recorded;
    ScanEvents events = recordInto(recorded);
    // Set after construction but before start; the callback can only run on the worker, so it
    // never reads the null pointer.
    ScanRun* self = nullptr;
    events.stepFinished = [&](ScanStep step, const std::vector<ItemKind>&) {
        recorded.add("step");
        if (step == ScanStep::MessageAttachments) {
            self->stop(); // as if the user stopped during the contacts step
        }
    };
    ScanRun run(std::move(source), "", std::move(events));
    self = &run;
    run.start();
    run.waitUntilFinished();
    // Contacts, calls and notes ignore the stop answer to their reports. App files is the first
    // step after the stop that reports during its work, so it returns the stop, and no later step
    // runs.
    EXPECT_EQ(script->calls,
              (std::vector<std::string> {"open:", "cameraRoll", "messages", "attachments", "contacts",
                                         "calls", "notes", "appFiles"}));
    EXPECT_EQ(run.result(), result::Stopped);
    EXPECT_EQ(recorded.events.back(), "finished:2");
}

// A view over an endless query kept the scan in one statement for ever, deaf to the stop.
TEST(ScanRun, AStopEndsADatabaseStatementThatWouldRunForEver)
{
    fixtures::TempFolder folder;
    // Every row takes a megabyte of work and is then filtered out: no limit but the steps ends it.
    fixtures::writeFloodingView(folder / "ChatStorage.sqlite", fixtures::ReaderDatabase::ChatStorage,
                                {.textBytes = 1 << 20, .yieldsNothing = true});
    auto source = std::make_unique<ScriptedSource>();
    ScriptedSource& script = *source;
    script.readers["whatsAppChats"] = [&folder] {
        WhatsAppChatMap chats;
        return readWhatsAppChats(folder / "ChatStorage.sqlite", chats);
    };
    auto readerStarted = script.readerStarted.get_future();
    Recorded recorded;
    ScanRun run(std::move(source), "", recordInto(recorded));
    // With no step limit, only the stop can end the flooding statement.
    ReadLimits unbounded;
    unbounded.vmSteps = UINT64_MAX;
    run.setReadLimits(unbounded);
    run.start();
    // Stopping only after the reader has begun puts the stop inside the database statement, not
    // between steps.
    readerStarted.wait();
    run.stop();
    run.waitUntilFinished();
    EXPECT_EQ(script.readResults.at("whatsAppChats"), result::Stopped) << "a stop, not a database failure";
    EXPECT_EQ(run.result(), result::Stopped);
    EXPECT_EQ(script.calls.back(), "whatsAppChats") << "no step after the stopped one";
}

TEST(ScanRun, AnEndlessViewEndsItsCategoryByTheBudgetAndTheOthersAreRead)
{
    fixtures::TempFolder folder;
    fixtures::writeFloodingView(folder / "sms.db", fixtures::ReaderDatabase::Messages);
    fixtures::writeCallHistory(folder / "calls.storedata",
                               {{.address = std::string("+447700900001"), .date = 600000000.0}});
    fixtures::writeAddressBook(folder / "ab.sqlitedb", fixtures::AddressBookLayout::Newer,
                               {{.first = std::string("Eve"), .phone = std::string("+447700900001")}});
    auto source = std::make_unique<ScriptedSource>();
    ScriptedSource& script = *source;
    std::vector<CallRecord> calls;
    script.readers["messages"] = [&folder] {
        ConversationMap map;
        return readMessages({}, folder / "sms.db", folder / "missing.sqlitedb", map);
    };
    script.readers["calls"] = [&folder, &calls] {
        return readCallHistory(folder / "calls.storedata", folder / "ab.sqlitedb", calls);
    };
    Recorded recorded;
    ScanRun run(std::move(source), "", recordInto(recorded));
    ReadLimits small;
    // Small enough that the flooding SMS view reaches the limit. The calls test shows each
    // category gets a budget of its own.
    small.vmSteps = 2'000'000;
    run.setReadLimits(small);
    run.start();
    run.waitUntilFinished();
    EXPECT_EQ(script.readResults.at("messages"), result::ReadLimitReached);
    // Open plus all 15 steps make 16 calls: a read limit ends only that reader, and the step still
    // returns 0.
    EXPECT_EQ(script.calls.size(), 16u) << "every step ran";
    EXPECT_EQ(script.readResults.at("calls"), result::Success) << "the next category has a budget of its own";
    ASSERT_EQ(calls.size(), 1u);
    // The contact name comes from matching the call's number against the address book.
    EXPECT_EQ(calls[0].contactName, "Eve");
    EXPECT_EQ(run.result(), 0);
}

TEST(ScanRun, DestroyingARunningScanStopsAndJoinsItsWorker)
{
    auto source = std::make_unique<ScriptedSource>();
    auto firstReport = source->firstReportReached.get_future();
    Recorded recorded;
    {
        ScanRun run(std::move(source), "", recordInto(recorded));
        run.pause();
        run.start();
        firstReport.wait();
    }
    // Destruction stops the worker, so finished is sent with the stop code before the run goes
    // away, and no other event appears.
    EXPECT_EQ(recorded.events, std::vector<std::string> {"finished:2"});
}

} // namespace
} // namespace lumidex
