// Tests of a whole recover run: what it writes where, its counts and details rows, failures
// that do not stop it, cancel draining the rest, the deleted-only filter, and repeated runs.
#include "export/RecoverRun.h"
#include "platform/ErrorText.h"
#include "platform/ResultCodes.h"
#include "store/FileCopy.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

namespace lumidex {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

// Copies as the local source does; the databases are plain files of the test.
class FileSource : public IPhoneRecoveryParse
{
public:
    explicit FileSource(std::string databaseFolder)
        : m_databases(std::move(databaseFolder))
    { }
    std::int32_t attach(BackupReader*) override { return 0; }
    std::int32_t setProgressCallback(ProgressCallback) override { return 0; }
    bool isLocalSource() const override { return true; }
    std::int32_t open(const std::string&) override { return 0; }
    std::int32_t scanMessages(ConversationMap&) override { return 0; }
    std::int32_t scanMessageAttachments(std::vector<AttachmentItem>&) override { return 0; }
    std::int32_t scanContacts(std::vector<ContactRecord>&) override { return 0; }
    std::int32_t scanNotes(std::vector<NoteRecord>&) override { return 0; }
    std::int32_t scanCallHistory(std::vector<CallRecord>&) override { return 0; }
    std::int32_t scanCameraRollAndPhotoStream(std::vector<MediaFileItem>&,
                                              std::vector<MediaFileItem>&) override
    {
        return 0;
    }
    std::int32_t getWhatsAppAttachments(std::vector<MediaFileItem>&) override { return 0; }
    std::int32_t scanAppFiles(std::vector<AppFileItem>&) override { return 0; }
    std::int32_t scanWhatsAppChats(WhatsAppChatMap&) override { return 0; }
    std::int32_t preparePreviewCopy(const std::string&, std::string&, const ProgressCallback&) override
    {
        return 0;
    }
    std::int32_t copyFile(const std::string& source, const std::string& destination,
                          const CopyProgressCallback& progress) override
    {
        return copyFileWithProgress(source, destination, progress);
    }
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

class RecoverRunTest : public ::testing::Test
{
protected:
    RecoverRunTest()
        : source(temp / "databases")
    {
        writeFile(temp / "databases/sms.db", "sms database");
        writeFile(temp / "databases/AddressBook.sqlitedb", "address book");
        for (const char* name :
             {"CallHistory.html", "Notes.html", "contacts.html", "Sms.html", "WhatsApp.html"}) {
            writeFile(temp / (std::string("templates/") + name),
                      "<h1>{|title|}</h1>{|person|}\n{|content|}</table>");
        }
        setup.recoverRoot = temp / "out";
        setup.templateFolder = temp / "templates";
        setup.deviceName = "Anna's iPhone";
        setup.startTime = 1709405110; // 2024-03-02 18:45:10 UTC
    }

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

    void addCalls(std::vector<CallRecord> calls)
    {
        std::vector<ItemSpec> specs;
        for (const CallRecord& call : calls) {
            specs.push_back({10, call.isDeleted, {}});
        }
        results.calls = std::move(calls);
        statistics.addCategory(ItemKind::CallHistory, specs);
    }

    std::unique_ptr<RecoverRun> run(RecoverEvents events = {})
    {
        auto recover = std::make_unique<RecoverRun>(statistics, results, source, setup, std::move(events));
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
    EXPECT_EQ(readFile(callsPage),
              "<h1>iPhone's Call History of Anna's iPhone</h1>{|person|}\n"
              "\t<tr><td>Bo</td><td>+1</td><td>2024-01-02 10:00:00</td><td>Incoming</td>"
              "<td>1 Min 15 Sec</td></tr>\r\n"
              "\t<tr><td></td><td>+2</td><td>2024-01-01 10:00:00</td><td>Outgoing</td>"
              "<td>Canceled</td></tr>\r\n</table>");
    EXPECT_FALSE(fs::exists(temp / "out/Message")) << "nothing of categories that were not ticked";
}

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

TEST_F(RecoverRunTest, ASecondRunKeepsTheFirstRunsFiles)
{
    addPhotos(1);
    results.messages.push_back({0, 0, 1, 42, "2024-01-01 00:00:00", "+1", "Anna", "hi"});
    results.conversations[42] = {results.messages[0]};
    statistics.addCategory(ItemKind::Messages, {{2, 0, {}}});
    addCalls({{0, 0, 5, "2024-01-01 00:00:00", "+1", ""}});
    run();
    writeFile(temp / "databases/sms.db", "newer sms database");
    run(); // the same second: same stamp
    EXPECT_TRUE(fs::exists(temp / "out/Camera Roll/IMG_0000(1).JPG"));
    EXPECT_TRUE(fs::exists(temp / "out/Message/Anna-20240302184510/Anna(+1)(1).txt"));
    EXPECT_TRUE(fs::exists(temp / "out/Message/Anna-20240302184510/Anna(+1)(1).html"));
    EXPECT_EQ(readFile(temp / "out/Message/sms.csv"), "newer sms database") << "replaced";
    EXPECT_FALSE(fs::exists(temp / "out/CallHistory/CallHistory_20240302184510(1).html"))
        << "stamped pages are replaced";
}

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

TEST_F(RecoverRunTest, HeldReportsWaitForTheAnswer)
{
    addPhotos(2);
    auto recover = std::make_unique<RecoverRun>(statistics, results, source, setup, RecoverEvents {});
    ASSERT_EQ(recover->loadTemplates(), 0);
    recover->holdReports();
    recover->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(recover->isFinished());
    EXPECT_EQ(recover->counts().done, 0);
    recover->releaseReports();
    recover->waitUntilFinished();
    EXPECT_EQ(recover->counts().done, 2);
}

TEST_F(RecoverRunTest, UnwritableDestinationsAndTooLongNames)
{
    addPhotos(1);
    results.cameraRoll[0].name = std::string(300, 'n') + ".JPG";
    addCalls({{0, 0, 5, "2024-01-01 00:00:00", "+1", ""}});
    // Something in the way of the call-history page: its rows turn into failures.
    fs::create_directories(temp / "out/CallHistory/CallHistory_20240302184510.html");
    auto recover = run();
    const std::vector<RecoverRow> rows = recover->rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].failed);
    EXPECT_TRUE(rows[1].failed);
    EXPECT_EQ(recover->counts().failed, 2);
    std::vector<std::string> statuses = {rows[0].status, rows[1].status};
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses,
              (std::vector<std::string> {platform::errorText(ENAMETOOLONG), platform::errorText(EISDIR)}));
}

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
