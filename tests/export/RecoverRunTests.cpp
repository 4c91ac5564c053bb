// Tests of a whole recover run: what it writes where, its counts and details rows, failures
// that do not stop it (full disks, folders that cannot be made), cancel draining the rest, the
// deleted-only filter, repeated runs that replace nothing, and names from the backup that are
// too long or carry control characters.
#include "export/RecoverNames.h"
#include "export/RecoverRun.h"
#include "platform/ErrorText.h"
#include "platform/Folders.h"
#include "platform/ResultCodes.h"
#include "store/FileCopy.h"
#include "tests/fixtures/FileSizeLimit.h"
#include "tests/fixtures/QuietSource.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <set>

namespace lumidex {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

// Copies as the local source does; the databases are plain files of the test.
class FileSource : public fixtures::QuietSource
{
public:
    explicit FileSource(std::string databaseFolder)
        : m_databases(std::move(databaseFolder))
    { }
    // Media copies go to copyFileWithProgress with the destination the run chose, so a test
    // controls the outcome through the backup file and the disk.
    std::int32_t copyFile(const std::string& source, const std::string& destination,
                          const CopyProgressCallback& progress) override
    {
        return copyFileWithProgress(source, destination, progress);
    }
    // Both database copies read fixed names under the folder given at construction, so tests
    // change or enlarge those files to change what the run copies.
    std::int32_t copyMessagesDatabase(const std::string& destination) override
    {
        return copyFileWithProgress(m_databases + "/sms.db", destination, nullptr);
    }
    std::int32_t copyContactsDatabase(const std::string& destination) override
    {
        return copyFileWithProgress(m_databases + "/AddressBook.sqlitedb", destination, nullptr);
    }

private:
    std::string m_databases;
};

// Copies as a source that creates its destinations exclusively, and lets another program put a
// file at the first destination of each kind just before the copy creates it.
class RacingSource : public FileSource
{
public:
    using FileSource::FileSource;
    // On the first media copy, the intruder writes the destination first. Any copy whose
    // destination then exists is refused with EEXIST, as an exclusive create would refuse it, and
    // the progress callback is told of the same error.
    std::int32_t copyFile(const std::string& source, const std::string& destination,
                          const CopyProgressCallback& progress) override
    {
        if (intrude(m_mediaRaced, destination)) {
            if (progress) {
                progress(100, EEXIST, destination);
            }
            return EEXIST;
        }
        return FileSource::copyFile(source, destination, progress);
    }
    std::int32_t copyMessagesDatabase(const std::string& destination) override
    {
        // Only the messages database is raced this way; the contacts copy is inherited unchanged.
        return intrude(m_databaseRaced, destination) ? EEXIST : FileSource::copyMessagesDatabase(destination);
    }

private:
    // Each kind has its own flag, so one file is planted for media and one for the messages
    // database. After that, the existence check alone decides the refusal.
    static bool intrude(bool& raced, const std::string& destination)
    {
        if (!raced) {
            raced = true;
            writeFile(destination, "another program's file");
        }
        return platform::entryExists(destination);
    }
    // Set once the first copy of that kind has planted its file.
    bool m_mediaRaced = false;
    bool m_databaseRaced = false;
};

// Each test gets a fresh temp folder with both databases and one template per page kind, holding
// the title, person and content markers. The setup sends output to out and fixes the start time,
// which sets the stamp.
class RecoverRunTest : public ::testing::Test
{
protected:
    RecoverRunTest()
        : source(temp / "databases")
    {
        writeFile(temp / "databases/sms.db", "sms database");
        writeFile(temp / "databases/AddressBook.sqlitedb", "address book");
        for (const char* name :
             {"CallHistory.html", "Notes.html", "contacts.html", "Sms.html", "WhatsApp.html",
              "Voicemail.html", "VoiceMemos.html", "Calendar.html", "Reminders.html", "SafariHistory.html"}) {
            writeFile(temp / (std::string("templates/") + name),
                      "<h1>{|title|}</h1>{|person|}\n{|content|}</table>");
        }
        setup.recoverRoot = temp / "out";
        setup.templateFolder = temp / "templates";
        setup.deviceName = "Anna's iPhone";
        setup.startTime = 1709405110; // 2024-03-02 18:45:10 UTC
    }

    // Each photo is a real file with sample JPEG bytes. It gets one results entry and one ItemSpec
    // of 2048 bytes, and the specs are added as one category.
    void addPhotos(int count)
    {
        std::vector<ItemSpec> specs;
        for (int index = 0; index < count; ++index) {
            const std::string path = temp / ("backup/photo" + std::to_string(index));
            writeFile(path, sampleOfType("jpg"));
            results.cameraRoll.push_back({2048, "IMG_000" + std::to_string(index) + ".JPG", path});
            specs.push_back({2048, 0, {}});
        }
        statistics.addCategory(ItemKind::CameraRoll, specs);
    }

    // Each contact carries only a number and an organization of the given size, which lets a test
    // make the contacts pages as large as it needs.
    void addContacts(int count, std::size_t organizationBytes = 4)
    {
        std::vector<ItemSpec> specs;
        for (int index = 0; index < count; ++index) {
            results.contacts.push_back(
                {0, "", "", "", "", "+" + std::to_string(index), "", std::string(organizationBytes, 'o')});
            specs.push_back({10, 0, {}});
        }
        statistics.addCategory(ItemKind::Contacts, specs);
    }

    void addNotes(int count)
    {
        std::vector<ItemSpec> specs;
        for (int index = 0; index < count; ++index) {
            results.notes.push_back({0, "2024-01-01 00:00:00", "note " + std::to_string(index), "body"});
            specs.push_back({10, 0, {}});
        }
        statistics.addCategory(ItemKind::Notes, specs);
    }

    // One message from +1 named Anna is both in the message list and the only entry of
    // conversation 42, counted as one Messages item.
    void addConversation()
    {
        results.messages.push_back({0, 0, 1, 42, "2024-01-01 00:00:00", "+1", "Anna", "hi"});
        results.conversations[42] = {results.messages.back()};
        statistics.addCategory(ItemKind::Messages, {{2, 0, {}}});
    }

    // Each call's deleted flag goes into its ItemSpec, which is what the deleted-only filter looks
    // at.
    void addCalls(std::vector<CallRecord> calls)
    {
        std::vector<ItemSpec> specs;
        for (const CallRecord& call : calls) {
            specs.push_back({10, call.isDeleted, {}});
        }
        results.calls = std::move(calls);
        statistics.addCategory(ItemKind::CallHistory, specs);
    }

    std::unique_ptr<RecoverRun> run(RecoverEvents events = {}) { return runWith(source, std::move(events)); }

    // Templates must load before start. The call blocks until the run has finished, so tests read
    // counts and rows afterwards.
    std::unique_ptr<RecoverRun> runWith(IPhoneRecoveryParse& from, RecoverEvents events = {})
    {
        auto recover = std::make_unique<RecoverRun>(statistics, results, from, setup, std::move(events));
        EXPECT_EQ(recover->loadTemplates(), 0);
        recover->start();
        recover->waitUntilFinished();
        return recover;
    }

    TempFolder temp;
    FileSource source;
    RecoverSetup setup;
    ScanResults results;
    CStatisticsObj statistics;
};

TEST_F(RecoverRunTest, ThreePhotosAndTwoCalls)
{
    addPhotos(3);
    // The first call has flag 1 and 75 seconds, shown as Incoming and "1 Min 15 Sec". The second
    // has 0 and 0 seconds, shown as Outgoing and "Canceled".
    addCalls({{0, 1, 75, "2024-01-02 10:00:00", "+1", "Bo"}, {0, 0, 0, "2024-01-01 10:00:00", "+2", ""}});
    std::vector<RecoverCounts> counts;
    RecoverEvents events;
    events.progress = [&](std::int32_t, const std::string&, const RecoverCounts& now) {
        counts.push_back(now);
    };
    auto recover = run(std::move(events));

    const std::string stamp = "20240302184510";
    EXPECT_EQ(recover->runStamp(), stamp);
    const RecoverCounts last = recover->counts();
    // Three photos and two calls make five items, and each call's row names the one shared calls
    // page.
    EXPECT_EQ(last.done, 5);
    EXPECT_EQ(last.total, 5);
    EXPECT_EQ(last.failed, 0);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back().done, 5);

    const std::string callsPage = temp / ("out/CallHistory/CallHistory_" + stamp + ".html");
    std::vector<std::string> paths;
    for (const RecoverRow& row : recover->rows()) {
        EXPECT_EQ(row.status, "Success");
        paths.push_back(row.path);
    }
    EXPECT_EQ(paths,
              (std::vector<std::string> {temp / "out/Camera Roll/IMG_0000.JPG",
                                         temp / "out/Camera Roll/IMG_0001.JPG",
                                         temp / "out/Camera Roll/IMG_0002.JPG", callsPage, callsPage}));
    EXPECT_EQ(readFile(temp / "out/Camera Roll/IMG_0001.JPG"), sampleOfType("jpg"));
    // The title marker gets the page title and the device name. The content marker gets one CR
    // LF-ended table row per call, and the person marker stays in place on this page.
    EXPECT_EQ(readFile(callsPage),
              "<h1>iPhone's Call History of Anna's iPhone</h1>{|person|}\n"
              "\t<tr><td>Bo</td><td>+1</td><td>2024-01-02 10:00:00</td><td>Incoming</td>"
              "<td>1 Min 15 Sec</td></tr>\r\n"
              "\t<tr><td></td><td>+2</td><td>2024-01-01 10:00:00</td><td>Outgoing</td>"
              "<td>Canceled</td></tr>\r\n</table>");
    EXPECT_FALSE(fs::exists(temp / "out/Message")) << "nothing of categories that were not ticked";
}

// A missing backup file fails only its own item. Its row goes above the earlier success, and the
// later photo is still written.
TEST_F(RecoverRunTest, FailuresGetRowsOnTopAndTheRunGoesOn)
{
    addPhotos(3);
    fs::remove(results.cameraRoll[1].path);
    auto recover = run();
    const std::vector<RecoverRow> rows = recover->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].failed);
    EXPECT_EQ(rows[0].path, temp / "out/Camera Roll/IMG_0001.JPG");
    EXPECT_EQ(rows[0].status, platform::errorText(ENOENT));
    EXPECT_EQ(rows[1].status, "Success");
    EXPECT_EQ(recover->counts().done, 3);
    EXPECT_EQ(recover->counts().failed, 1);
    EXPECT_TRUE(fs::exists(temp / "out/Camera Roll/IMG_0002.JPG"));
}

// A zero-byte file and a conversation count in the total but add no row and no done count, yet
// both are written. Starting a conversation is enough to copy the messages database to sms.csv.
TEST_F(RecoverRunTest, EmptyConversationsAndEmptyFilesReportNothing)
{
    writeFile(temp / "backup/empty", "");
    results.cameraRoll.push_back({0, "EMPTY.JPG", temp / "backup/empty"});
    statistics.addCategory(ItemKind::CameraRoll, {{0, 0, {}}});
    results.messages.push_back({0, 0, 1, 42, "2024-01-01 00:00:00", "+1", "Anna", "hi"});
    statistics.addCategory(ItemKind::Messages, {{2, 0, {}}});
    auto recover = run();
    EXPECT_EQ(recover->counts().total, 2);
    EXPECT_EQ(recover->counts().done, 0);
    EXPECT_TRUE(recover->rows().empty());
    EXPECT_EQ(fs::file_size(temp / "out/Camera Roll/EMPTY.JPG"), 0u);
    EXPECT_TRUE(fs::exists(temp / "out/Message/Anna-20240302184510/Anna(+1).html"));
    EXPECT_EQ(readFile(temp / "out/Message/sms.csv"), "sms database") << "a conversation was started";
}

// Only the call with the deleted flag reaches the page, while the total still counts all three
// calls.
TEST_F(RecoverRunTest, TheDeletedOnlyFilterLeavesItemsOutButInTheTotal)
{
    addCalls({{1, 0, 5, "2024-01-03 00:00:00", "+1", ""},
              {0, 0, 5, "2024-01-02 00:00:00", "+2", ""},
              {0, 0, 5, "2024-01-01 00:00:00", "+3", ""}});
    statistics.setDeletedOnly(ItemKind::CallHistory, true);
    auto recover = run();
    EXPECT_EQ(recover->counts().total, 3);
    EXPECT_EQ(recover->counts().done, 1);
    const std::string page = readFile(temp / "out/CallHistory/CallHistory_20240302184510.html");
    EXPECT_NE(page.find("+1"), std::string::npos);
    EXPECT_EQ(page.find("+2"), std::string::npos);
}

// A second run with the same stamp must leave every first-run file exactly as it was and write
// beside it with (1).
TEST_F(RecoverRunTest, TwoRunsInTheSameSecondReplaceNothing)
{
    addPhotos(1);
    addConversation();
    addCalls({{0, 0, 5, "2024-01-01 00:00:00", "+1", ""}});
    addNotes(1);
    addContacts(1);
    const std::string stamp = "20240302184510";
    const std::vector<std::string> firstFiles = {"Camera Roll/IMG_0000.JPG",
                                                 "Message/Anna-" + stamp + "/Anna(+1).txt",
                                                 "Message/Anna-" + stamp + "/Anna(+1).html",
                                                 "Message/sms.csv",
                                                 "CallHistory/CallHistory_" + stamp + ".html",
                                                 "Notes/Notes_" + stamp + ".html",
                                                 "Contacts/" + stamp + "/Contacts.html",
                                                 "Contacts/" + stamp + "/Contacts.csv",
                                                 "Contacts/" + stamp + "/Contacts.vcf"};
    run();
    std::vector<std::string> firstContents;
    for (const std::string& file : firstFiles) {
        firstContents.push_back(readFile(temp / ("out/" + file)));
    }
    // The databases change so that any replaced copy would show new content.
    writeFile(temp / "databases/sms.db", "newer sms database");
    writeFile(temp / "databases/AddressBook.sqlitedb", "newer address book");
    auto second = run(); // the same second: the same stamp

    for (std::size_t index = 0; index < firstFiles.size(); ++index) {
        EXPECT_EQ(readFile(temp / ("out/" + firstFiles[index])), firstContents[index]) << firstFiles[index];
    }
    EXPECT_EQ(readFile(temp / "out/Message/sms(1).csv"), "newer sms database");
    EXPECT_EQ(readFile(temp / ("out/Contacts/" + stamp + "/Contacts(1).csv")), "newer address book");
    EXPECT_TRUE(fs::exists(temp / ("out/Contacts/" + stamp + "/Contacts(1).vcf")));
    std::set<std::string> paths;
    for (const RecoverRow& row : second->rows()) {
        EXPECT_EQ(row.status, "Success") << row.path;
        EXPECT_TRUE(fs::exists(row.path)) << row.path;
        paths.insert(row.path);
    }
    // When nothing fails, only the photo and the pages have rows; the text, CSV and vCard copies
    // get rows only when they fail.
    EXPECT_EQ(paths,
              (std::set<std::string> {temp / "out/Camera Roll/IMG_0000(1).JPG",
                                      temp / ("out/Message/Anna-" + stamp + "/Anna(+1)(1).html"),
                                      temp / ("out/CallHistory/CallHistory_" + stamp + "(1).html"),
                                      temp / ("out/Notes/Notes_" + stamp + "(1).html"),
                                      temp / ("out/Contacts/" + stamp + "/Contacts(1).html")}))
        << "the rows name the files really written";
    EXPECT_EQ(second->counts().done, second->counts().total);
}

// Both planted files keep the other program's content. The run treats each EEXIST as a taken name,
// copies to (1) and counts no failure.
TEST_F(RecoverRunTest, AFileThatAppearsBeforeTheSourceCopiesIsPassedOver)
{
    addPhotos(2);
    addConversation();
    RacingSource racing(temp / "databases");
    auto recover = runWith(racing);
    EXPECT_EQ(readFile(temp / "out/Camera Roll/IMG_0000.JPG"), "another program's file");
    EXPECT_EQ(readFile(temp / "out/Camera Roll/IMG_0000(1).JPG"), sampleOfType("jpg"));
    EXPECT_EQ(readFile(temp / "out/Message/sms.csv"), "another program's file");
    EXPECT_EQ(readFile(temp / "out/Message/sms(1).csv"), "sms database");
    EXPECT_EQ(recover->counts().failed, 0);
    std::vector<std::string> paths;
    for (const RecoverRow& row : recover->rows()) {
        paths.push_back(row.path);
    }
    // The photo row names the (1) path it really wrote. The database copy has no row, leaving the
    // two photos and the conversation page.
    EXPECT_EQ(paths,
              (std::vector<std::string> {temp / "out/Camera Roll/IMG_0000(1).JPG",
                                         temp / "out/Camera Roll/IMG_0001.JPG",
                                         temp / "out/Message/Anna-20240302184510/Anna(+1).html"}));
}

// Under a 64 KiB file-size limit, the 92 KiB messages database and the 70 KiB address book are cut
// short with EFBIG. The photo, the conversation and the small contacts pages still succeed.
TEST_F(RecoverRunTest, DatabaseCopiesCutShortOnAFullDiskAreFailures)
{
    addPhotos(1);
    addConversation();
    addContacts(2);
    writeFile(temp / "databases/sms.db", std::string(92 * 1024, 's'));
    writeFile(temp / "databases/AddressBook.sqlitedb", std::string(70 * 1024, 'a'));
    std::unique_ptr<RecoverRun> recover;
    {
        const FileSizeLimit fullDisk(64 * 1024);
        recover = run();
    }
    const std::string folder = temp / "out/Contacts/20240302184510";
    std::vector<RecoverRow> failures;
    for (const RecoverRow& row : recover->rows()) {
        if (row.failed) {
            failures.push_back(row);
        }
    }
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].path, folder + "/Contacts.csv") << "newest on top";
    EXPECT_EQ(failures[1].path, temp / "out/Message/sms.csv");
    for (const RecoverRow& row : failures) {
        EXPECT_EQ(row.status, platform::errorText(EFBIG));
    }
    // The cut copy stays on disk at exactly the limit.
    EXPECT_EQ(fs::file_size(temp / "out/Message/sms.csv"), 64u * 1024);
    const RecoverCounts counts = recover->counts();
    EXPECT_EQ(counts.total, 4);
    EXPECT_EQ(counts.failed, 2);
    // Four items plus the two failed database rows make done 6, so done minus failed gives back
    // the four items.
    EXPECT_EQ(counts.done - counts.failed, 4) << "every ticked item itself was written";
}

// Three contacts with 40 KiB organizations make pages larger than the 64 KiB limit. The cancel
// arrives when the first photo's row is added, after the contacts were gathered, and those pages
// are still attempted.
TEST_F(RecoverRunTest, ACancelledRunWithAPageThatCannotBeWrittenFailsItsRows)
{
    addContacts(3, 40 * 1024); // the page outgrows the disk
    addPhotos(2);
    RecoverRun* self = nullptr;
    RecoverEvents events;
    events.rowAdded = [&](const RecoverRow& row, bool) {
        if (row.path.ends_with("Camera Roll/IMG_0000.JPG")) {
            self->cancel(); // Ctrl-C after the contacts were gathered
        }
    };
    auto recover = std::make_unique<RecoverRun>(statistics, results, source, setup, std::move(events));
    self = recover.get();
    ASSERT_EQ(recover->loadTemplates(), 0);
    {
        const FileSizeLimit fullDisk(64 * 1024);
        recover->start();
        recover->waitUntilFinished();
    }
    const std::string page = temp / "out/Contacts/20240302184510/Contacts.html";
    const std::vector<RecoverRow> rows = recover->rows();
    ASSERT_EQ(rows.size(), 5u);
    // The vCard file of the same contacts outgrew the disk too, and is newest on top.
    EXPECT_EQ(rows[0].path, temp / "out/Contacts/20240302184510/Contacts.vcf");
    EXPECT_EQ(rows[0].status, platform::errorText(EFBIG));
    EXPECT_FALSE(fs::exists(rows[0].path));
    // The contacts page fails once per contact, three rows, all naming the same page.
    for (int index = 1; index < 4; ++index) {
        EXPECT_EQ(rows[index].path, page);
        EXPECT_EQ(rows[index].status, platform::errorText(EFBIG));
    }
    EXPECT_EQ(rows[4].status, "Success");
    // The vCard and the three page rows make four failures. The second photo has no row because
    // the cancel came before it.
    EXPECT_EQ(recover->counts().failed, 4);
}

// A plain file where each category folder should be makes every write inside it fail with ENOTDIR,
// the text, CSV and vCard copies included. That gives nine rows, the calls page twice, once per
// call.
TEST_F(RecoverRunTest, AFolderThatCannotBeMadeGivesItsOwnError)
{
    addPhotos(1);
    addConversation();
    addCalls({{0, 0, 5, "2024-01-01 00:00:00", "+1", ""}, {0, 0, 5, "2024-01-01 00:00:00", "+2", ""}});
    addContacts(1);
    for (const char* blocked : {"out/Camera Roll", "out/Message", "out/CallHistory", "out/Contacts"}) {
        writeFile(temp / blocked, "a file where a folder should be");
    }
    auto recover = run();
    const std::string stamp = "20240302184510";
    std::multiset<std::string> paths;
    for (const RecoverRow& row : recover->rows()) {
        EXPECT_TRUE(row.failed) << row.path;
        EXPECT_EQ(row.status, platform::errorText(ENOTDIR)) << row.path;
        paths.insert(row.path);
    }
    EXPECT_EQ(paths,
              (std::multiset<std::string> {
                  temp / "out/Camera Roll/IMG_0000.JPG",
                  temp / ("out/Message/Anna-" + stamp + "/Anna(+1).txt"),
                  temp / ("out/Message/Anna-" + stamp + "/Anna(+1).html"),
                  temp / "out/Message/sms.csv",
                  temp / ("out/CallHistory/CallHistory_" + stamp + ".html"),
                  temp / ("out/CallHistory/CallHistory_" + stamp + ".html"),
                  temp / ("out/Contacts/" + stamp + "/Contacts.html"),
                  temp / ("out/Contacts/" + stamp + "/Contacts.csv"),
                  temp / ("out/Contacts/" + stamp + "/Contacts.vcf"),
              }));
    EXPECT_EQ(recover->counts().failed, 9);
}

// Each movie is three copy chunks, and the first row cancels the run. The first movie is already
// whole; the other two are still copied one chunk each before stopping and are not counted. The
// calls page is still written because the run goes on to its end.
TEST_F(RecoverRunTest, CancelDrainsTheRemainingEntries)
{
    std::vector<ItemSpec> specs;
    for (int index = 0; index < 3; ++index) {
        const std::string path = temp / ("backup/big" + std::to_string(index));
        writeFile(path, std::string(3 * copyChunkSize, static_cast<char>('a' + index)));
        results.cameraRoll.push_back({3 * copyChunkSize, "BIG" + std::to_string(index) + ".MOV", path});
        specs.push_back({3 * copyChunkSize, 0, {}});
    }
    statistics.addCategory(ItemKind::CameraRoll, specs);
    addCalls({{0, 0, 5, "2024-01-01 00:00:00", "+1", ""}});

    RecoverRun* self = nullptr;
    RecoverEvents events;
    events.rowAdded = [&](const RecoverRow&, bool) { self->cancel(); }; // cancelled after the first item
    auto recover = std::make_unique<RecoverRun>(statistics, results, source, setup, std::move(events));
    self = recover.get();
    ASSERT_EQ(recover->loadTemplates(), 0);
    recover->start();
    recover->waitUntilFinished();

    EXPECT_EQ(recover->counts().done, 1) << "nothing is counted after the cancel";
    EXPECT_EQ(fs::file_size(temp / "out/Camera Roll/BIG0.MOV"), 3 * copyChunkSize);
    EXPECT_EQ(fs::file_size(temp / "out/Camera Roll/BIG1.MOV"), copyChunkSize)
        << "the first block, then stopped";
    EXPECT_EQ(fs::file_size(temp / "out/Camera Roll/BIG2.MOV"), copyChunkSize);
    EXPECT_TRUE(fs::exists(temp / "out/CallHistory/CallHistory_20240302184510.html"))
        << "the run is finished";
}

// While reports are held the run does not finish and counts nothing; after releaseReports it
// completes both photos.
TEST_F(RecoverRunTest, HeldReportsWaitForTheAnswer)
{
    addPhotos(2);
    auto recover = std::make_unique<RecoverRun>(statistics, results, source, setup, RecoverEvents {});
    ASSERT_EQ(recover->loadTemplates(), 0);
    recover->holdReports();
    recover->start();
    // The sleep gives the run time to get ahead if holding did not stop it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(recover->isFinished());
    EXPECT_EQ(recover->counts().done, 0);
    recover->releaseReports();
    recover->waitUntilFinished();
    EXPECT_EQ(recover->counts().done, 2);
}

// A 304-byte name is cut to a 242-byte stem plus ".JPG", 246 bytes, and the second copy's (1)
// still fits. Control and bidi characters become underscores. A 300-byte album name gives a
// 255-byte folder.
TEST_F(RecoverRunTest, LongNamesAndControlCharactersStillGiveWritableFiles)
{
    addPhotos(3);
    const std::string longName = std::string(300, 'n') + ".JPG";
    results.cameraRoll[0].name = longName;
    results.cameraRoll[1].name = longName;
    results.cameraRoll[2].name = "IMG\n\u202EGPJ.exe\x1b.JPG";
    const std::string photo = temp / ("backup/photo0");
    results.appPhotos.push_back({2048, std::string(300, 'a'), "sunset.PNG", photo});
    statistics.addCategory(ItemKind::AppPhotos, {{2048, 0, std::string(300, 'a')}});
    results.messages.push_back({0, 0, 1, 42, "2024-01-01 00:00:00", std::string(300, '5'), "", "hi"});
    results.conversations[42] = {results.messages.back()};
    statistics.addCategory(ItemKind::Messages, {{2, 0, {}}});
    auto recover = run();

    for (const RecoverRow& row : recover->rows()) {
        EXPECT_EQ(row.status, "Success") << row.path;
        EXPECT_TRUE(fs::exists(row.path)) << row.path;
    }
    const std::string shortened = std::string(242, 'n');
    EXPECT_TRUE(fs::exists(temp / ("out/Camera Roll/" + shortened + ".JPG")));
    EXPECT_TRUE(fs::exists(temp / ("out/Camera Roll/" + shortened + "(1).JPG"))) << "the counter still fits";
    EXPECT_TRUE(fs::exists(temp / "out/Camera Roll/IMG__GPJ.exe_.JPG"));
    EXPECT_TRUE(fs::exists(temp / ("out/App Photos/" + std::string(255, 'a') + "/sunset.PNG")));
    // The label "Unknown(" plus 300 digits is cut to its first 241 bytes, which drops the closing
    // parenthesis, before ".txt" is added.
    const std::string label = ("Unknown(" + std::string(300, '5')).substr(0, 241);
    EXPECT_TRUE(fs::exists(temp / ("out/Message/Unknown-20240302184510/" + label + ".txt")));
    // Three camera photos, the app photo and the conversation make five items.
    EXPECT_EQ(recover->counts().done, 5);
    EXPECT_EQ(recover->counts().failed, 0);
}

// With four names already taken in the folder, the 300 photos of one name get the base name and
// then each free counter from (1), in order.
TEST_F(RecoverRunTest, HundredsOfPhotosOfOneNameGetTheNamesAsBefore)
{
    addPhotos(300);
    for (MediaFileItem& item : results.cameraRoll) {
        item.name = "image.jpeg";
    }
    for (const char* taken : {"image(2).jpeg", "image(17).jpeg", "image(18).jpeg", "image(250).jpeg"}) {
        writeFile(temp / (std::string("out/Camera Roll/") + taken), "earlier");
    }
    auto recover = run();
    // A search from (1) for every file, as each name was chosen before: every number up to 303
    // that was free, in order.
    std::vector<std::string> expected = {temp / "out/Camera Roll/image.jpeg"};
    for (int counter = 1; expected.size() < 300; ++counter) {
        if (counter != 2 && counter != 17 && counter != 18 && counter != 250) {
            expected.push_back(temp / ("out/Camera Roll/image(" + std::to_string(counter) + ").jpeg"));
        }
    }
    std::vector<std::string> paths;
    for (const RecoverRow& row : recover->rows()) {
        paths.push_back(row.path);
    }
    EXPECT_EQ(paths, expected);
    // A taken name between the ones the run used still holds its earlier content.
    EXPECT_EQ(readFile(temp / "out/Camera Roll/image(17).jpeg"), "earlier");
}

// Even with only photos ticked, a missing Notes template makes loadTemplates return ENOENT, and
// not even the out folder is created.
TEST_F(RecoverRunTest, AMissingTemplateStopsTheRunBeforeAnythingIsWritten)
{
    addPhotos(1);
    fs::remove(temp / "templates/Notes.html");
    RecoverRun recover(statistics, results, source, setup, {});
    EXPECT_EQ(recover.loadTemplates(), ENOENT);
    EXPECT_FALSE(fs::exists(temp / "out"));
}

} // namespace
} // namespace lumidex
