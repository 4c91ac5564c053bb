// The recover window, headless: from the scan page it writes the tree lumidex-cli writes; its
// details rows (failures red on top) and counts line; the cancel question that holds the run,
// and an OK that closes the window only once the worker has ended; destinations that cannot be
// written; a missing template; Detail and Open Folder; and screenshots in English and German.
#include "app/CRecoverProcessWnd.h"
#include "app/CScanVrtWnd.h"
#include "app/MessageFormat.h"
#include "platform/ErrorText.h"
#include "store/FileCopy.h"
#include "store/ScanRun.h"
#include "tests/app/PageFlowSupport.h"
#include "tests/app/WindowOnDesk.h"
#include "tests/fixtures/FileSizeLimit.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/QuietSource.h"
#include "tests/fixtures/SampleMedia.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/ModalTestHook.h"
#include "toolkit/ProgressUI.h"
#include "toolkit/TreeUI.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QUrl>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace lumidex::app {
namespace {

using namespace testing;
using toolkit::ModalTestHook;
namespace fs = std::filesystem;

// Copies as the local source does, but the copies after the first `freeCopies` wait until the
// test opens the gate, so a test holds the run where it wants it. It counts the reports its
// copies make and the answers they got back.
class GatedSource : public fixtures::QuietSource
{
public:
    // Each copy takes a ticket under the lock. Tickets up to m_freeCopies pass at once, and later
    // ones wait on m_changed until openGate sets m_open. For example, after closeGate(1) the first
    // copy runs and the second blocks, so copiesStarted() == 2 tells a test that the worker is
    // held inside its second copy.
    std::int32_t copyFile(const std::string& source, const std::string& destination,
                          const CopyProgressCallback& progress) override
    {
        {
            std::unique_lock lock(m_lock);
            ++m_copiesStarted;
            m_changed.wait(lock, [this] { return m_open || m_copiesStarted <= m_freeCopies; });
        }
        // The real copy runs outside the lock, so the test can read and change the gate while a
        // file is being written. The counters around the window's callback let a test see a report
        // that has entered the callback but is still waiting for its answer.
        return copyFileWithProgress(
            source, destination,
            [this, &progress](std::int32_t percent, std::int32_t error, const std::string& path) {
                ++reportsEntered;
                const std::int32_t answer = progress(percent, error, path);
                ++reportsAnswered;
                return answer;
            });
    }
    // The tests tick neither conversations nor contacts.
    std::int32_t copyMessagesDatabase(const std::string&) override { return ENOTSUP; }
    std::int32_t copyContactsDatabase(const std::string&) override { return ENOTSUP; }

    // Counts anew from here.
    void closeGate(int freeCopies)
    {
        std::lock_guard lock(m_lock);
        m_open = false;
        m_freeCopies = freeCopies;
        m_copiesStarted = 0;
        reportsEntered = 0;
        reportsAnswered = 0;
    }
    // notify_all wakes every copy waiting at the gate; with m_open set, later copies also pass
    // until the next closeGate.
    void openGate()
    {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    // The count includes copies still waiting at the gate, not only the ones that have finished.
    int copiesStarted()
    {
        std::lock_guard lock(m_lock);
        return m_copiesStarted;
    }

    // The worker thread updates these while the test thread reads them without the lock, which is
    // why they are atomic.
    std::atomic<int> reportsEntered {0};
    std::atomic<int> reportsAnswered {0};

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    // The gate starts open, so a test that never calls closeGate copies without being held.
    bool m_open = true;
    int m_freeCopies = 0;
    int m_copiesStarted = 0;
};

QString message(LanguageSettings& texts, const char* key)
{
    return QString::fromStdString(texts.message(key));
}

// Fills MSG1102 with done, total, succeeded and failed, in that order. For example, 5, 5, 4, 1 is
// five items handled of five, with four successes and one failure.
QString countsLine(LanguageSettings& texts, int done, int total, int succeeded, int failed)
{
    return QString::fromStdString(formatMessage(texts.message("MSG1102"), {done, total, succeeded, failed}));
}

// Press and release go to the focused widget, or to the window when nothing has focus. The pending
// events are then run, so a handler such as the cancel question has acted before the test checks.
void pressKey(QWidget& window, int key)
{
    QWidget* target = window.focusWidget() != nullptr ? window.focusWidget() : &window;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    runPendingEvents();
}

class RecoverWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program.copyShippedLanguages();
        setup.recoverRoot = program / "out";
        // The templates built with the program; AMissingTemplate replaces this with a folder that
        // does not exist.
        setup.templateFolder = fixtures::builtProgram("template");
        setup.deviceName = "Anna's iPhone";
        // This start time gives the stamp in the call history page's name that callsPage expects.
        setup.startTime = 1709405110; // 2024-03-02 18:45:10 UTC
    }
    void TearDown() override
    {
        // The gate is opened before the window is destroyed, so a worker still blocked in copyFile
        // can finish and be joined rather than waiting for ever.
        source.openGate();
        window.reset();
        ModalTestHook::reset();
    }

    // Each photo is a real JPEG sample under backup/, listed in the results and given a matching
    // 2048-byte spec in the statistics, so the run counts one item for each photo.
    void addPhotos(int count)
    {
        std::vector<ItemSpec> specs;
        for (int index = 0; index < count; ++index) {
            const std::string path = program / ("backup/photo" + std::to_string(index));
            fixtures::writeFile(path, fixtures::sampleOfType("jpg"));
            results.cameraRoll.push_back({2048, "IMG_000" + std::to_string(index) + ".JPG", path});
            specs.push_back({2048, 0, {}});
        }
        statistics.addCategory(ItemKind::CameraRoll, specs);
    }

    // Calls have no file of their own. Each call becomes a row for the one call history page, so
    // every call row names the same callsPage().
    void addCalls(int count)
    {
        std::vector<ItemSpec> specs;
        for (int index = 0; index < count; ++index) {
            results.calls.push_back({0, 1, 75, "2024-01-02 10:00:00", "+" + std::to_string(index), "Bo"});
            specs.push_back({10, 0, {}});
        }
        statistics.addCategory(ItemKind::CallHistory, specs);
    }

    // The window over the items, shown (not modally, so that the test drives it); its run starts.
    CRecoverProcessWnd& show()
    {
        // The URL opener only records the URL in openedUrls, which the Open Folder checks compare
        // with.
        window =
            std::make_unique<CRecoverProcessWnd>(program.texts(), statistics, results, source, setup,
                                                 [this](const QString& url) { openedUrls.push_back(url); });
        // 550 by 250 is the small size that the Detail test expects before and after enlarging.
        window->create(nullptr, 550, 250);
        window->show();
        runPendingEvents();
        return *window;
    }

    // Returns false when the wait runs out; callers wrap it in ASSERT_TRUE, so a run that never
    // ends fails the test.
    bool waitForEnd()
    {
        return runEventsUntil([this] { return window->endShown(); });
    }

    toolkit::ListUI& details() const { return *window->find<toolkit::ListUI>(QStringLiteral("DetailList")); }

    std::string callsPage() const { return program / "out/CallHistory/CallHistory_20240302184510.html"; }

    TestProgram program;
    GatedSource source;
    RecoverSetup setup;
    ScanResults results;
    CStatisticsObj statistics;
    std::vector<QString> openedUrls;
    std::unique_ptr<CRecoverProcessWnd> window;
};

TEST_F(RecoverWindow, ThreePhotosAndTwoCallsEndWithFiveSuccessRowsAndTheirCounts)
{
    addPhotos(3);
    addCalls(2);
    show();
    // The details list is hidden until the Detail button is pressed.
    EXPECT_FALSE(isShown(*window, "DetailList"));
    ASSERT_TRUE(waitForEnd());

    LanguageSettings& texts = program.texts();
    EXPECT_EQ(textOf(*window, "recovered"), countsLine(texts, 5, 5, 5, 0));
    EXPECT_EQ(textOf(*window, "percent"), message(texts, "MSG1101") + QStringLiteral(" 100%"));
    // At the end, the current line names the last file written, which is the call history page.
    EXPECT_EQ(textOf(*window, "current"), QString::fromStdString(callsPage()));
    EXPECT_EQ(window->find<toolkit::ProgressUI>(QStringLiteral("Progress"))->value(), 100);
    EXPECT_TRUE(isShown(*window, "FinishBtn"));
    EXPECT_FALSE(isShown(*window, "CancelBtn"));
    EXPECT_TRUE(isShown(*window, "OpenBtn"));

    // The three photo files, then one row for each of the two calls, both naming the same page, in
    // the order the items are handled.
    const std::vector<std::string> paths = {
        program / "out/Camera Roll/IMG_0000.JPG", program / "out/Camera Roll/IMG_0001.JPG",
        program / "out/Camera Roll/IMG_0002.JPG", callsPage(), callsPage()};
    ASSERT_EQ(details().rowCount(), 5);
    for (int index = 0; index < 5; ++index) {
        const toolkit::ListRow& row = details().row(index);
        ASSERT_EQ(row.cells.size(), 2u);
        EXPECT_EQ(row.cells[0].text.toStdString(), paths[static_cast<std::size_t>(index)]);
        EXPECT_EQ(row.cells[0].style, toolkit::CellStyle::Left);
        EXPECT_EQ(row.cells[1].text, QStringLiteral("Success"));
        EXPECT_EQ(row.cells[1].style, toolkit::CellStyle::Centre);
        EXPECT_FALSE(row.textColor.isValid()) << "a success is drawn in the list's own colour";
    }
    EXPECT_EQ(fixtures::readFile(program / "out/Camera Roll/IMG_0001.JPG"), fixtures::sampleOfType("jpg"));

    // Finish closes the window with result 1.
    click(*window, "FinishBtn");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), 1);
}

TEST_F(RecoverWindow, APhotoWhoseSourceIsMissingGivesARedRowOnTopAndTheRestIsCopied)
{
    addPhotos(3);
    addCalls(2);
    // Removing the second photo's source makes its copy fail with ENOENT, while the other items
    // are still copied.
    fs::remove(results.cameraRoll[1].path);
    show();
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(textOf(*window, "recovered"), countsLine(program.texts(), 5, 5, 4, 1));
    ASSERT_EQ(details().rowCount(), 5);
    // Failure rows are put on top, so the failed second photo is row 0 and the successes follow in
    // their own order.
    const toolkit::ListRow& failure = details().row(0);
    EXPECT_EQ(failure.cells[0].text.toStdString(), program / "out/Camera Roll/IMG_0001.JPG");
    EXPECT_EQ(failure.cells[1].text.toStdString(), platform::errorText(ENOENT));
    EXPECT_EQ(failure.textColor, QColor(0xFF, 0x00, 0x00));
    for (int index = 1; index < 5; ++index) {
        EXPECT_EQ(details().row(index).cells[1].text, QStringLiteral("Success")) << index;
    }
    EXPECT_EQ(details().row(1).cells[0].text.toStdString(), program / "out/Camera Roll/IMG_0000.JPG");
    EXPECT_TRUE(fs::exists(program / "out/Camera Roll/IMG_0002.JPG"));
    EXPECT_TRUE(fs::exists(callsPage()));
}

// Rows come in batches: a long run still ends with every row, failures newest first on top.
TEST_F(RecoverWindow, FiftyThousandRowsAllArriveInTheirOrder)
{
    addPhotos(3);
    addCalls(50000);
    // With photos 0 and 2 missing, the failures come first with the newest one, photo 2, on top.
    // Then come the successes in order, starting at photo 1, and the last row is the calls page.
    fs::remove(results.cameraRoll[0].path);
    fs::remove(results.cameraRoll[2].path);
    show();
    ASSERT_TRUE(waitForEnd());
    // 3 photos plus 50000 calls gives 50003 rows, of which 50001 succeed and 2 fail.
    ASSERT_EQ(details().rowCount(), 50003);
    EXPECT_EQ(details().row(0).cells[0].text.toStdString(), program / "out/Camera Roll/IMG_0002.JPG");
    EXPECT_EQ(details().row(1).cells[0].text.toStdString(), program / "out/Camera Roll/IMG_0000.JPG");
    EXPECT_EQ(details().row(2).cells[0].text.toStdString(), program / "out/Camera Roll/IMG_0001.JPG");
    EXPECT_EQ(details().row(50002).cells[0].text.toStdString(), callsPage());
    EXPECT_EQ(details().row(50002).cells[1].text, QStringLiteral("Success"));
    EXPECT_EQ(textOf(*window, "recovered"), countsLine(program.texts(), 50003, 50003, 50001, 2));
}

TEST_F(RecoverWindow, AnsweringCancelToTheQuestionLetsTheHeldRunGoOn)
{
    addPhotos(3);
    addCalls(2);
    // With no free copies the first copy waits at the gate, so the run is held before any row is
    // added.
    source.closeGate(0);
    show();
    ASSERT_TRUE(runEventsUntil([this] { return source.copiesStarted() == 1; }));

    bool heldWhileAsked = false;
    // This function runs while the question box is open. It opens the gate and waits until the
    // worker's progress report has entered the window's callback. The report must still be
    // unanswered after events have run, because the window holds the worker until the question is
    // answered.
    ModalTestHook::setNextAnswer([this, &heldWhileAsked](toolkit::WindowImplBase& question) {
        EXPECT_FALSE(window->isVisible()) << "the window steps aside while it asks";
        // The copy goes on and reports; its report waits for the answer.
        source.openGate();
        EXPECT_TRUE(runEventsUntil([this] { return source.reportsEntered == 1; }));
        runPendingEvents();
        heldWhileAsked = source.reportsAnswered == 0;
        // The box's cancelbtn takes back the cancel, so the run goes on and the window comes back.
        question.find<toolkit::ButtonUI>(QStringLiteral("cancelbtn"))->performClick();
    });
    click(*window, "CancelBtn");
    ASSERT_EQ(ModalTestHook::records().size(), 1u);
    EXPECT_EQ(ModalTestHook::records()[0].layout, QStringLiteral("xml\\MessageBox_Question.xml"));
    EXPECT_EQ(ModalTestHook::records()[0].texts.at(QStringLiteral("message")),
              message(program.texts(), "MSG1103"));
    EXPECT_TRUE(heldWhileAsked);
    EXPECT_TRUE(window->isVisible());

    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(textOf(*window, "recovered"), countsLine(program.texts(), 5, 5, 5, 0));

    // After the end, Escape closes the window without a question.
    ModalTestHook::setNextAnswer(1);
    pressKey(*window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ModalTestHook::records().size(), 1u);
    EXPECT_EQ(ModalTestHook::pendingAnswers(), 1);
}

TEST_F(RecoverWindow, OkToTheQuestionClosesTheWindowOnlyAfterTheWorkerEnded)
{
    addPhotos(3);
    addCalls(2);
    // One free copy: the first item is copied and its row added, and the second item waits at the
    // gate.
    source.closeGate(1);
    show();
    ASSERT_TRUE(runEventsUntil([this] { return source.copiesStarted() == 2; }));
    ASSERT_TRUE(runEventsUntil([this] { return details().rowCount() == 1; }));

    // Escape is the cancel procedure too; Enter does nothing.
    pressKey(*window, Qt::Key_Return);
    EXPECT_TRUE(ModalTestHook::records().empty());
    // Answer 1 accepts the cancel question.
    ModalTestHook::setNextAnswer(1);
    pressKey(*window, Qt::Key_Escape);
    ASSERT_EQ(ModalTestHook::records().size(), 1u);
    EXPECT_EQ(ModalTestHook::records()[0].result, 1);
    runPendingEvents();
    EXPECT_TRUE(window->isVisible()) << "the worker is still inside a copy";
    EXPECT_FALSE(window->run().isFinished());
    // Once the cancel is accepted the Cancel button is disabled while the held copy drains.
    EXPECT_FALSE(isEnabled(*window, "CancelBtn"));
    // Another Cancel while the run drains asks nothing more.
    click(*window, "CancelBtn");
    EXPECT_EQ(ModalTestHook::records().size(), 1u);

    // Opening the gate lets the held copy finish; the window then closes by itself with result 2.
    source.openGate();
    ASSERT_TRUE(runEventsUntil([this] { return !window->isVisible(); }));
    EXPECT_TRUE(window->run().isFinished());
    EXPECT_EQ(window->result(), 2);
    EXPECT_EQ(window->run().counts().done, 1) << "nothing is counted after the cancel";
    EXPECT_EQ(details().rowCount(), 1);
    EXPECT_EQ(source.copiesStarted(), 3) << "the remaining items were still handed to their writers";
}

TEST_F(RecoverWindow, ClosingTheWindowMidRunAsksAndDestroyingItJoinsTheWorker)
{
    addPhotos(3);
    source.closeGate(0);
    show();
    ASSERT_TRUE(runEventsUntil([this] { return source.copiesStarted() == 1; }));
    // The close button, and a close from the window manager.
    ModalTestHook::setNextAnswer(2);
    ModalTestHook::setNextAnswer(2);
    click(*window, "closebtn");
    window->close();
    runPendingEvents();
    ASSERT_EQ(ModalTestHook::records().size(), 2u);
    for (const ModalTestHook::Record& record : ModalTestHook::records()) {
        EXPECT_EQ(record.texts.at(QStringLiteral("message")), message(program.texts(), "MSG1103"));
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->run().isFinished());

    // The worker still waits in the gate when the window goes: the window cancels and joins it.
    std::thread opener([this] {
        while (source.copiesStarted() < 1) {
            std::this_thread::yield();
        }
        source.openGate();
    });
    window.reset();
    opener.join();
    // Equal counts show that no report was left inside the window's callback when the window was
    // destroyed.
    EXPECT_EQ(source.reportsEntered, source.reportsAnswered);
}

TEST_F(RecoverWindow, ADestinationThatCannotBeWrittenGivesFailureRowsAndNoSuccess)
{
    enum class Blocked
    {
        FileInPlaceOfTheFolder,
        ReadOnlyFolder,
        FullDisk
    };
    addPhotos(2);
    addCalls(2);
    for (const Blocked blocked :
         {Blocked::FileInPlaceOfTheFolder, Blocked::ReadOnlyFolder, Blocked::FullDisk}) {
        SCOPED_TRACE(static_cast<int>(blocked));
        // Each case writes to its own root, so one case's file or permissions do not affect the
        // next one.
        setup.recoverRoot = program / ("out/destination" + std::to_string(static_cast<int>(blocked)));
        if (blocked == Blocked::FileInPlaceOfTheFolder) {
            // A regular file at the root path makes the creation of any folder below it fail.
            fixtures::writeFile(setup.recoverRoot, "a file where the folder should be");
        } else {
            fs::create_directories(setup.recoverRoot);
        }
        if (blocked == Blocked::ReadOnlyFolder) {
            fs::permissions(setup.recoverRoot, fs::perms::owner_read | fs::perms::owner_exec);
            if (::access(setup.recoverRoot.c_str(), W_OK) == 0) {
                continue; // the rights of root write anywhere; the full disk stands in for it
            }
        }
        std::optional<fixtures::FileSizeLimit> fullDisk;
        if (blocked == Blocked::FullDisk) {
            fullDisk.emplace(16);
        }
        show();
        ASSERT_TRUE(waitForEnd());
        // The size limit is lifted as soon as the run has ended, before the checks or the next
        // case write anything.
        fullDisk.reset();

        const RecoverCounts counts = window->run().counts();
        EXPECT_EQ(counts.failed, counts.done);
        // Every handled item has failed, and at least three items have been handled. The counts
        // line still names 4 as the total, the two photos and the two calls.
        EXPECT_GE(counts.failed, 3);
        EXPECT_EQ(details().rowCount(), counts.done);
        for (int index = 0; index < details().rowCount(); ++index) {
            const toolkit::ListRow& row = details().row(index);
            EXPECT_NE(row.cells[1].text, QStringLiteral("Success")) << row.cells[0].text.toStdString();
            EXPECT_EQ(row.textColor, QColor(0xFF, 0x00, 0x00));
        }
        EXPECT_EQ(textOf(*window, "recovered"),
                  countsLine(program.texts(), counts.done, 4, 0, counts.failed));
        // The window is destroyed before the next case, which sets a new root and shows a fresh
        // window.
        window.reset();
    }
}

TEST_F(RecoverWindow, AMissingTemplateShowsItsBoxAndWritesNothing)
{
    addPhotos(2);
    addCalls(1);
    setup.templateFolder = program / "no-templates";
    // Answer 1 closes the error box; the window then closes itself with result 2 before any copy
    // has started.
    ModalTestHook::setNextAnswer(1);
    show();
    ASSERT_TRUE(runEventsUntil([this] { return !window->isVisible(); }));
    ASSERT_EQ(ModalTestHook::records().size(), 1u);
    EXPECT_EQ(ModalTestHook::records()[0].layout, QStringLiteral("xml\\MessageBox_Error.xml"));
    EXPECT_EQ(ModalTestHook::records()[0].texts.at(QStringLiteral("message")),
              message(program.texts(), "MSG1104"));
    EXPECT_EQ(source.copiesStarted(), 0);
    // Nothing is created, not even the output root.
    EXPECT_FALSE(fs::exists(program / "out"));
    EXPECT_EQ(window->result(), 2);
}

TEST_F(RecoverWindow, DetailEnlargesAndShrinksBackCentredAndOpenFolderOpensTheRoot)
{
    addPhotos(2);
    // The gate stays closed, so the size and Open Folder checks below happen while the run is
    // still going.
    source.closeGate(0);
    show();
    const QSize first = window->size();
    EXPECT_EQ(first, QSize(550, 250));
    click(*window, "DetailBtn");
    EXPECT_TRUE(window->detailsShown());
    EXPECT_TRUE(isShown(*window, "DetailList"));
    // Detail enlarges the window from 550 by 250 to 700 by 550 and keeps it centred on the
    // screen's available area; a difference of 2 pixels is allowed for rounding.
    EXPECT_EQ(window->size(), QSize(700, 550));
    const QPoint screenCentre = window->screen()->availableGeometry().center();
    EXPECT_LE((window->geometry().center() - screenCentre).manhattanLength(), 2);
    click(*window, "DetailBtn");
    EXPECT_FALSE(window->detailsShown());
    EXPECT_FALSE(isShown(*window, "DetailList"));
    EXPECT_EQ(window->size(), QSize(550, 250));
    EXPECT_LE((window->geometry().center() - screenCentre).manhattanLength(), 2);

    // During the run, and after it.
    click(*window, "OpenBtn");
    // Open Folder hands over the root as a fully encoded file URL, so characters not allowed in a
    // URL arrive percent-encoded.
    const QString root =
        QUrl::fromLocalFile(QString::fromStdString(setup.recoverRoot)).toString(QUrl::FullyEncoded);
    ASSERT_EQ(openedUrls.size(), 1u);
    EXPECT_EQ(openedUrls[0], root);
    EXPECT_FALSE(window->run().isFinished());
    source.openGate();
    ASSERT_TRUE(waitForEnd());
    click(*window, "OpenBtn");
    EXPECT_EQ(openedUrls, (std::vector<QString> {root, root}));
}

// The window from the scan page writes what lumidex-cli writes from the same backup with the
// same categories ticked: the same files with the same bytes, the run stamp aside.
class RecoverFromTheScanPage : public ::testing::Test
{
protected:
    void TearDown() override
    {
        window.reset();
        ModalTestHook::reset();
    }

    toolkit::TreeNode* nodeOf(ItemKind kind) const { return categoryNode(*window, kind); }

    // Every file below `folder` by its path relative to it, with its bytes; the run stamp in
    // either is put as "<stamp>".
    static std::map<std::string, std::string> treeOf(const std::string& folder, const std::string& stamp)
    {
        // Paths and contents both go through this, so a file whose name carries a run's stamp gets
        // the same key in both trees.
        const auto unstamped = [&stamp](std::string text) {
            for (std::size_t at = text.find(stamp); at != std::string::npos; at = text.find(stamp, at)) {
                text.replace(at, stamp.size(), "<stamp>");
            }
            // A calendar file says when it was written, to the second: the two runs may be a
            // second apart.
            static const std::string writtenAt = "DTSTAMP:";
            // The length of a timestamp written as in the example, 16 characters; std::min keeps
            // the replacement inside the text when a DTSTAMP comes near its end.
            constexpr std::size_t momentLength = std::char_traits<char>::length("20240101T000000Z");
            for (std::size_t at = text.find(writtenAt); at != std::string::npos;
                 at = text.find(writtenAt, at)) {
                at += writtenAt.size();
                text.replace(at, std::min(momentLength, text.size() - at), "<moment>");
            }
            return text;
        };
        std::map<std::string, std::string> tree;
        // Only regular files enter the map, so folders count only through the files in them and an
        // empty folder is not compared.
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                tree[unstamped(fs::relative(entry.path(), folder).string())] =
                    unstamped(fixtures::readFile(entry.path().string()));
            }
        }
        return tree;
    }

    TestProgram program;
    std::unique_ptr<CMainWnd> window;
};

TEST_F(RecoverFromTheScanPage, WritesTheTreeThatTheCommandLineWrites)
{
    program.copyShippedLanguages();
    const std::string backup =
        writeBackup(program.backupRoot() + "/demo", backupNamed("Demo iPhone", "2021-01-01T10:00:00Z"),
                    BackupContent::Demo);
    std::vector<QString> openedUrls;
    window = showMainWindow(program.texts(), &openedUrls);
    window->scanPage().setTemplateFolder(fixtures::builtProgram("template"));
    click(*window, "BtnScan");
    ASSERT_TRUE(waitForScanEnd(*window));
    // Clicking the Notes check box unticks it and leaves every other category ticked; the command
    // line below asks for the same set with --only.
    window->find<toolkit::TreeUI>(QStringLiteral("NodeTree"))->clickCheck(nodeOf(ItemKind::Notes));
    runPendingEvents();

    const std::string windowOut = program / "window out";
    std::string windowStamp;
    RecoverCounts windowCounts;
    // With "Also save HEIC photos as JPEG" ticked in the folder step, as --heic-to-jpeg asks.
    ModalTestHook::setNextFolder(QString::fromStdString(windowOut), true);
    QString missingStatus;
    // The recover window is modal, so this function runs inside it. It waits for the end, reads
    // the top row, presses Open Folder and Finish, and keeps the run stamp and counts for the
    // comparisons below.
    ModalTestHook::setNextAnswer([&](toolkit::WindowImplBase& shown) {
        auto& recover = dynamic_cast<CRecoverProcessWnd&>(shown);
        EXPECT_TRUE(runEventsUntil([&recover] { return recover.endShown(); }));
        // The newest failure is on top: an attachment the demo's backup lacks, in the window's words.
        missingStatus = recover.find<toolkit::ListUI>(QStringLiteral("DetailList"))->row(0).cells[1].text;
        click(recover, "OpenBtn");
        windowStamp = recover.run().runStamp();
        windowCounts = recover.run().counts();
        click(recover, "FinishBtn");
    });
    click(*window, "BtnRecovery");
    ASSERT_EQ(ModalTestHook::records().size(), 1u);
    EXPECT_EQ(ModalTestHook::records()[0].layout, QStringLiteral("xml\\RecoverProcessWnd.xml"));
    EXPECT_EQ(ModalTestHook::records()[0].result, 1);
    EXPECT_EQ(openedUrls,
              (std::vector<QString> {
                  QUrl::fromLocalFile(QString::fromStdString(windowOut)).toString(QUrl::FullyEncoded)}));
    // The demo's conversations name attachments its backup lacks on purpose: each is a failure row
    // (counted below against the command line's), and every item is handled.
    EXPECT_EQ(windowCounts.done, windowCounts.total);

    std::vector<std::string> arguments = {"recover", backup, program / "cli out", "--heic-to-jpeg", "--json"};
    // --only is given once for every kind except Notes.
    for (const ItemKind kind : allItemKinds) {
        if (kind != ItemKind::Notes) {
            arguments.insert(arguments.end(), {"--only", std::string(itemKindName(kind))});
        }
    }
    const fixtures::ProcessResult cli =
        fixtures::runProcess(fixtures::builtProgram("lumidex-cli"), arguments,
                             {{"XDG_DATA_HOME", program / "data"}, {"TZ", "UTC0"}});
    ASSERT_EQ(cli.exitStatus, 1) << cli.standardError << "the missing attachments fail there too";
    const nlohmann::json report = nlohmann::json::parse(cli.standardOutput);
    EXPECT_EQ(report["done"], windowCounts.done);
    EXPECT_EQ(report["total"], windowCounts.total);
    int missingAttachments = 0;
    for (const nlohmann::json& row : report["rows"]) {
        if (row["status"] != "Success") {
            EXPECT_NE(row["path"].get<std::string>().find("/attachments/"), std::string::npos) << row.dump();
            EXPECT_EQ(row["status"], "Not in the backup.") << row.dump();
            ++missingAttachments;
        }
    }
    EXPECT_GT(missingAttachments, 0);
    // The window's status for a missing attachment is the command line's status without the full
    // stop.
    EXPECT_EQ(missingStatus, QStringLiteral("Not in the backup"));
    EXPECT_EQ(windowCounts.failed, missingAttachments);

    const auto fromWindow = treeOf(windowOut, windowStamp);
    // Each tree masks its own run's stamp, so the two maps compare equal only when the same files
    // hold the same bytes.
    const auto fromCli = treeOf(program / "cli out", report["runStamp"].get<std::string>());
    EXPECT_GT(fromWindow.size(), 10u);
    EXPECT_EQ(fromWindow, fromCli);
    EXPECT_FALSE(fs::exists(windowOut + "/Notes")) << "an unticked category is not written";
    EXPECT_TRUE(fs::exists(windowOut + "/Camera Roll"));
    EXPECT_TRUE(fromWindow.contains("Camera Roll/IMG_0004.MOV")) << "the Live Photo's movie";
    EXPECT_TRUE(fromWindow.contains("Camera Roll/IMG_0004.JPG")) << "the HEIC's JPEG";
}

// Screenshots of the window running and at its end with the details open and a red row, in
// English and German, for review in the build folder.
void save(toolkit::WindowImplBase& window, const QString& name)
{
    // Fails the test, naming the file, when the window cannot be saved into
    // LUMIDEX_SCREENSHOT_DIR.
    EXPECT_TRUE(testing::saveWindowOnDesk(window, QStringLiteral(LUMIDEX_SCREENSHOT_DIR), name))
        << name.toStdString();
}

TEST_F(RecoverWindow, ScreenshotsInEnglishAndGerman)
{
    addPhotos(4);
    addCalls(3);
    // The third photo's source is removed so that the finished screenshot shows a red row.
    fs::remove(results.cameraRoll[2].path);
    for (const char* language : {"English", "German"}) {
        program.texts().setLanguage(language);
        // Three free copies: three rows appear and the fourth copy waits, so the running
        // screenshot is taken part way through the run.
        source.closeGate(3);
        show();
        ASSERT_TRUE(
            runEventsUntil([this] { return source.copiesStarted() == 4 && details().rowCount() == 3; }));
        save(*window, QStringLiteral("recover_running_%1.png").arg(QString::fromLatin1(language).toLower()));
        source.openGate();
        ASSERT_TRUE(waitForEnd());
        click(*window, "DetailBtn");
        // The missing photo's error is said in the window's language, not the system's.
        const QString missing = std::string_view(language) == "German"
            ? QStringLiteral("Datei oder Ordner nicht gefunden")
            : QStringLiteral("No such file or directory");
        bool missingShown = false;
        for (int row = 0; row < details().rowCount(); ++row) {
            if (details().row(row).cells[0].text.endsWith(QStringLiteral("IMG_0002.JPG"))) {
                EXPECT_EQ(details().row(row).cells[1].text, missing) << language;
                missingShown = true;
            }
        }
        EXPECT_TRUE(missingShown) << language;
        save(*window,
             QStringLiteral("recover_finished_details_%1.png").arg(QString::fromLatin1(language).toLower()));
        // Each language starts from a fresh window and an empty output folder, so the second run
        // writes all the files again.
        window.reset();
        fs::remove_all(program / "out");
    }
}

} // namespace
} // namespace lumidex::app
