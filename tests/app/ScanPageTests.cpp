// The scan page in the real main window: a scan of a fixture backup fills the tree with the
// counts a scan without window finds; pause holds the progress and says so, stop ends the scan as
// stopped, closing asks first and stops and joins the worker; a second start starts no second
// scan; the databases that could not be read are named on the page; a scan without items says
// why; the list keeps its place when the scan ends and stays drawn behind a question; an empty
// deleted-only list says so.
#include "app/CScanVrtWnd.h"
#include "app/CategoryTree.h"
#include "platform/ResultCodes.h"
#include "store/ScanRun.h"
#include "tests/app/PageFlowSupport.h"
#include "tests/app/ScriptedScanSource.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/BackupEncryptor.h"
#include "tests/fixtures/MessagesDatabase.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/TempFolder.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/CButtonGifUI.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/EditUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/ModalTestHook.h"
#include "toolkit/ProgressUI.h"
#include "toolkit/TreeUI.h"

#include <gtest/gtest.h>

namespace lumidex::app {
namespace {

using namespace testing;
using toolkit::ModalTestHook;

QString textOfNode(const toolkit::TreeNode* node)
{
    // A missing node is shown as "<no node>", so an EXPECT_EQ on it fails with a message instead
    // of dereferencing null.
    return node != nullptr ? node->text : QStringLiteral("<no node>");
}

class ScanPage : public ::testing::Test
{
protected:
    void SetUp() override { program.copyShippedLanguages(); }
    void TearDown() override
    {
        // The scripted worker may be held inside a report. Letting it go first lets the window's
        // destruction finish its scan. The window goes before the hook is cleared.
        control->letGoOn();
        window.reset();
        ModalTestHook::reset();
    }

    void show() { window = showMainWindow(program.texts()); }
    CScanVrtWnd& page() const { return window->scanPage(); }
    // Fetches the current language's message, so expectations follow the texts the window itself
    // uses.
    QString message(const char* key) { return QString::fromStdString(program.texts().message(key)); }

    // Starts a scan of the scripted source and waits until it holds after its report of 10.
    void startScriptedScan()
    {
        // The page builds the scripted source instead of reading the chosen backup. The source
        // shares control with the test, which counts and releases its reports.
        page().setSourceFactory([this](BackupReader&) { return makeScriptedSource(control); });
        // Posting this message starts a scan, as the start-twice test shows by counting scans.
        window->postMessage(1031, 1);
        // The scripted source holds after reporting 10, so the label stops at 10% until control
        // lets it go on.
        ASSERT_TRUE(
            runEventsUntil([this] { return textOf(*window, "LblPercent") == QStringLiteral("10%"); }));
    }

    toolkit::TreeNode* nodeOf(ItemKind kind) const { return categoryNode(*window, kind); }

    TestProgram program;
    // Shared with every scripted source the page builds, so flags the worker sets are seen here.
    std::shared_ptr<ScriptControl> control = std::make_shared<ScriptControl>();
    std::unique_ptr<CMainWnd> window;
};

TEST_F(ScanPage, StartScanScansTheBackupAndTheTreeShowsEachCategorysCount)
{
    const std::string folder =
        writeBackup(program.backupRoot() + "/demo", backupNamed("Demo iPhone", "2021-01-01T10:00:00Z"),
                    BackupContent::Demo);
    // The counts come from a scan of the same folder made without the window. They are the figures
    // each node must show.
    const auto expected = countsOfDirectScan(folder);
    show();
    click(*window, "BtnScan");
    ASSERT_TRUE(waitForScanEnd(*window));

    int categoriesWithItems = 0;
    for (const ItemKind kind : allItemKinds) {
        const toolkit::TreeNode* node = nodeOf(kind);
        // The QString is built from data and size together, so no terminating zero is relied on.
        const QString name =
            QString::fromUtf8(itemKindName(kind).data(), static_cast<qsizetype>(itemKindName(kind).size()));
        // Compared before the ASSERT_NE below, so a missing node is reported as "<no node>" first.
        EXPECT_EQ(textOfNode(node), QStringLiteral("%1 (%2)").arg(name).arg(expected.at(kind)));
        ASSERT_NE(node, nullptr);
        // A category's node is enabled only when its count is above zero.
        EXPECT_EQ(node->enabled, expected.at(kind) > 0) << name.toStdString();
        categoriesWithItems += expected.at(kind) > 0 ? 1 : 0;
    }
    EXPECT_GE(categoriesWithItems, 6) << "the demo backup fills most categories";
    // Tab 1 is the scan page and tab 0 the home page, as the home tests show.
    EXPECT_EQ(window->find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))->currentIndex(), 1);
    EXPECT_FALSE(isShown(*window, "ScanToolBar"));
    // The control's name is spelled as the layout has it.
    EXPECT_TRUE(isShown(*window, "ReocveryToolBar"));
    EXPECT_TRUE(isShown(*window, "DataListToolBar"));
    EXPECT_TRUE(isEnabled(*window, "BtnHome"));
    EXPECT_TRUE(isEnabled(*window, "BtnRecovery"));
    EXPECT_FALSE(isShown(*window, "LblUnread"));
    // The first category with items is listed.
    ASSERT_TRUE(page().listedCategory().has_value());
    // Camera Roll is the first category with items in the demo backup, so it is listed once the
    // scan ends.
    EXPECT_EQ(*page().listedCategory(), ItemKind::CameraRoll);
    EXPECT_EQ(
        static_cast<std::uint32_t>(window->find<toolkit::ListUI>(QStringLiteral("DataList"))->rowCount()),
        expected.at(ItemKind::CameraRoll));
    EXPECT_TRUE(isShown(*window, "DataListLayout"));
}

TEST_F(ScanPage, PauseHoldsTheProgressAndStopWhilePausedEndsTheScanAsStopped)
{
    show();
    startScriptedScan();
    EXPECT_EQ(window->find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))->currentIndex(), 1);
    EXPECT_TRUE(isShown(*window, "iPhoneInfoLayout"));
    EXPECT_FALSE(isEnabled(*window, "BtnHome"));

    // While paused, the pause button shows MSG0506. Once the scan has ended it shows MSG0507.
    click(*window, "BtnScanPause");
    EXPECT_EQ(textOf(*window, "BtnScanPause"), message("MSG0506"));
    // Released, the worker runs to its next report, 50. It waits inside that report because the
    // page is paused.
    control->letGoOn();
    ASSERT_TRUE(runEventsUntil([this] { return control->reportEntered == 50; }));
    runPendingEvents();
    // The paused page has not answered the report, so the worker is still inside it.
    EXPECT_FALSE(control->reportReturned) << "the paused worker waits inside its report";
    // The report of 50 has not been shown, so the label and the bar stay at 10.
    EXPECT_EQ(textOf(*window, "LblPercent"), QStringLiteral("10%"));
    EXPECT_EQ(window->find<toolkit::ProgressUI>(QStringLiteral("ProgressScan"))->value(), 10);

    // Stop answered Cancel while paused: still paused.
    ModalTestHook::setNextAnswer(2);
    click(*window, "BtnScanStop");
    EXPECT_TRUE(page().isPaused());
    EXPECT_FALSE(control->reportReturned);

    // Answer 1 is OK, so the scan is stopped. The click returns only once the worker has finished.
    ModalTestHook::setNextAnswer(1);
    click(*window, "BtnScanStop");
    ASSERT_EQ(ModalTestHook::records().size(), 2U);
    // Nothing has been found while the source still opens: the question promises no items.
    EXPECT_EQ(ModalTestHook::records()[1].texts.at(QStringLiteral("message")), message("MSG0522"));
    EXPECT_TRUE(page().run()->isFinished()) << "stop waits for the worker";
    EXPECT_EQ(page().run()->result(), result::Stopped);
    EXPECT_EQ(textOf(*window, "BtnScanPause"), message("MSG0507"));
    ASSERT_TRUE(waitForScanEnd(*window));
    EXPECT_TRUE(isEnabled(*window, "BtnHome"));
    // The last shown report was 10, and stopping does not move the figure.
    EXPECT_EQ(textOf(*window, "LblPercent"), QStringLiteral("10%"));
}

TEST_F(ScanPage, WhilePausedThePageSaysSoAndItsAnimationsStand)
{
    show();
    startScriptedScan();
    const auto playing = [this](const char* name) {
        return window->find<toolkit::CButtonGifUI>(QString::fromLatin1(name))->isPlaying();
    };
    // The waiting text is kept so that resuming can be checked to bring it back.
    const QString waiting = textOf(*window, "LblWaitDesc");
    EXPECT_EQ(waiting, QStringLiteral("Please wait ..."));
    EXPECT_TRUE(playing("BtnGifScanning"));

    click(*window, "BtnScanPause");
    EXPECT_EQ(textOf(*window, "LblWaitDesc"), message("MSG0521"));
    // Ties the check to the English file, where MSG0521 reads "Paused".
    EXPECT_EQ(message("MSG0521"), QStringLiteral("Paused"));
    EXPECT_FALSE(playing("BtnGifScanning"));
    EXPECT_FALSE(playing("BtnGifLoading"));
    // A language change while paused keeps the state's text.
    page().applyTexts();
    EXPECT_EQ(textOf(*window, "LblWaitDesc"), message("MSG0521"));

    click(*window, "BtnScanPause");
    EXPECT_EQ(textOf(*window, "LblWaitDesc"), waiting);
    EXPECT_TRUE(playing("BtnGifScanning"));
    // The worker is released after resuming, so the scan can end and TearDown finds it done.
    control->letGoOn();
    ASSERT_TRUE(waitForScanEnd(*window));
}

// A scan that ends without a single item shows why instead of a spinner that stands still.
TEST_F(ScanPage, AScanThatEndsWithoutItemsSaysWhyAndItsSpinnerGoes)
{
    show();
    startScriptedScan();
    EXPECT_TRUE(isShown(*window, "BtnGifLoading"));
    EXPECT_FALSE(isShown(*window, "LblScanEnd"));
    // Held inside the report after its wait, where a stop is answered.
    click(*window, "BtnScanPause");
    control->letGoOn();
    ASSERT_TRUE(runEventsUntil([this] { return control->reportEntered == 50; }));
    ModalTestHook::setNextAnswer(1);
    click(*window, "BtnScanStop");
    ASSERT_TRUE(waitForScanEnd(*window));
    EXPECT_TRUE(isShown(*window, "iPhoneInfoLayout"));
    EXPECT_FALSE(isShown(*window, "BtnGifLoading"));
    EXPECT_TRUE(isShown(*window, "LblScanEnd"));
    // A scan stopped with nothing found ends with MSG0523. The empty backup below ends with
    // MSG0524.
    EXPECT_EQ(textOf(*window, "LblScanEnd"), message("MSG0523"));

    // A backup that holds nothing ends with its own line.
    writeBackup(program.backupRoot() + "/empty", backupNamed("Empty iPhone", "2021-01-01T10:00:00Z"),
                BackupContent::Empty);
    // The fresh window has no scripted factory, so its scan reads the empty backup now in the
    // backup root.
    window.reset();
    show();
    click(*window, "BtnScan");
    ASSERT_TRUE(waitForScanEnd(*window));
    // Result 0 is a scan that ran to its end, unlike result::Stopped above.
    EXPECT_EQ(page().run()->result(), 0);
    EXPECT_TRUE(isShown(*window, "LblScanEnd"));
    EXPECT_EQ(textOf(*window, "LblScanEnd"), message("MSG0524"));
    EXPECT_FALSE(isShown(*window, "BtnGifLoading"));
}

TEST_F(ScanPage, TheListKeepsItsPlaceWhenTheScanEnds)
{
    show();
    startScriptedScan();
    // The list's toolbar holds its room during the scan; its filter and print wait for the end.
    EXPECT_TRUE(isShown(*window, "DataListToolBar"));
    // The filter toolbar stays disabled until the scan ends.
    EXPECT_FALSE(isEnabled(*window, "FilterToolBar"));
    // Swaps the info layout for the list by hand during the scan, so the list's place can be
    // measured while the scan still runs.
    window->findControl(QStringLiteral("iPhoneInfoLayout"))->setVisible(false);
    window->findControl(QStringLiteral("DataListLayout"))->setVisible(true);
    runPendingEvents();
    const auto* list = window->find<toolkit::ListUI>(QStringLiteral("DataList"));
    // The list's rectangle in window coordinates. It must be the same after the scan ends, with
    // the toolbar enabled.
    const QRect during(list->mapTo(window.get(), QPoint(0, 0)), list->size());
    control->letGoOn();
    ASSERT_TRUE(waitForScanEnd(*window));
    EXPECT_TRUE(isEnabled(*window, "FilterToolBar"));
    EXPECT_EQ(QRect(list->mapTo(window.get(), QPoint(0, 0)), list->size()), during);
}

// The deleted-only filter over a list without a deleted row says so instead of a blank list;
// the media lists take no filter and never say it.
TEST_F(ScanPage, AnEmptyDeletedOnlyListSaysSo)
{
    show();
    startScriptedScan();
    control->letGoOn();
    ASSERT_TRUE(waitForScanEnd(*window));
    auto* tree = window->find<toolkit::TreeUI>(QStringLiteral("NodeTree"));
    auto* filter = window->find<toolkit::OptionUI>(QStringLiteral("OptOnOffFilter"));
    const struct
    {
        ItemKind kind;
        bool saysSo;
    } cases[] = {{ItemKind::Notes, true}, {ItemKind::Messages, true}, {ItemKind::CameraRoll, false}};
    for (const auto& [kind, saysSo] : cases) {
        SCOPED_TRACE(std::string(itemKindName(kind)));
        tree->selectNode(nodeOf(kind));
        runPendingEvents();
        EXPECT_FALSE(isShown(*window, "LblListEmpty"));
        filter->setSelected(true);
        runPendingEvents();
        // After a finished scripted scan, the Notes and Messages lists hold no deleted row, so the
        // filter empties them.
        EXPECT_EQ(isShown(*window, "LblListEmpty"), saysSo);
        if (saysSo) {
            EXPECT_EQ(textOf(*window, "LblListEmpty"), message("MSG0525"));
        }
        // The filter is turned off again so the next case starts from an unfiltered list.
        filter->setSelected(false);
        runPendingEvents();
        EXPECT_FALSE(isShown(*window, "LblListEmpty"));
    }
    // The category keeps its filter: back in it, the sentence is there again.
    tree->selectNode(nodeOf(ItemKind::Notes));
    // The filter is set on Notes before leaving it, so the return to Notes finds it still on.
    filter->setSelected(true);
    runPendingEvents();
    tree->selectNode(nodeOf(ItemKind::CameraRoll));
    runPendingEvents();
    // Camera Roll keeps its own filter state, so the empty-list sentence is not shown there.
    EXPECT_FALSE(isShown(*window, "LblListEmpty"));
    tree->selectNode(nodeOf(ItemKind::Notes));
    runPendingEvents();
    EXPECT_TRUE(isShown(*window, "LblListEmpty"));
}

TEST_F(ScanPage, ResumingLetsTheScanRunToItsEnd)
{
    show();
    startScriptedScan();
    click(*window, "BtnScanPause");
    control->letGoOn();
    ASSERT_TRUE(runEventsUntil([this] { return control->reportEntered == 50; }));
    // The second click resumes. The worker's held report is answered and the scan runs on.
    click(*window, "BtnScanPause");
    EXPECT_EQ(textOf(*window, "BtnScanPause"), message("MSG0507"));
    ASSERT_TRUE(waitForScanEnd(*window));
    EXPECT_EQ(page().run()->result(), 0);
    // The scripted source yields two messages and two Camera Roll items, and ends with a last
    // report of 70.
    EXPECT_EQ(textOfNode(nodeOf(ItemKind::Messages)), QStringLiteral("Messages (2)"));
    EXPECT_EQ(textOfNode(nodeOf(ItemKind::CameraRoll)), QStringLiteral("Camera Roll (2)"));
    EXPECT_EQ(textOf(*window, "LblPercent"), QStringLiteral("70%"));
}

TEST_F(ScanPage, AStartAskedForWhileAScanRunsStartsNoSecondScan)
{
    show();
    startScriptedScan();
    // Both requests come while the first scan still runs, and neither adds a scan.
    window->postMessage(1031, 1);
    window->postMessage(1031, 1);
    runPendingEvents();
    EXPECT_EQ(page().scanNumber(), 1);
    control->letGoOn();
    ASSERT_TRUE(waitForScanEnd(*window));
    EXPECT_EQ(page().scanNumber(), 1);
}

TEST_F(ScanPage, ClosingDuringAPausedScanAsksAndCancelKeepsTheScanPaused)
{
    show();
    startScriptedScan();
    click(*window, "BtnScanPause");
    // Answer 2 is Cancel, so the close request is refused and the scan stays paused.
    ModalTestHook::setNextAnswer(2);
    window->requestClose(2);
    runPendingEvents();
    ASSERT_EQ(ModalTestHook::records().size(), 1U);
    EXPECT_EQ(ModalTestHook::records()[0].texts.at(QStringLiteral("message")), message("MSG0511"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(page().isPaused());
    EXPECT_TRUE(page().isScanning());

    // OK stops the scan and waits for its worker before the window goes.
    control->letGoOn();
    ModalTestHook::setNextAnswer(1);
    window->requestClose(2);
    runPendingEvents();
    // The window is hidden, but the page and its run are still there to be read.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(page().run()->isFinished());
    EXPECT_EQ(page().run()->result(), result::Stopped);
}

TEST_F(ScanPage, DestroyingTheWindowDuringAScanStopsAndJoinsTheWorker)
{
    show();
    startScriptedScan();
    click(*window, "BtnScanPause");
    control->letGoOn();
    ASSERT_TRUE(runEventsUntil([this] { return control->reportEntered == 50; }));
    // Destroying the window while the worker is held inside a report must answer that report and
    // join the worker.
    window.reset();
    EXPECT_TRUE(control->reportReturned) << "the held report was answered before the window went";
}

TEST_F(ScanPage, WithoutAScanOrResultsTheWindowClosesWithoutAQuestion)
{
    show();
    // An answer is queued but never used: with nothing to lose, no question is asked, so no record
    // is made.
    ModalTestHook::setNextAnswer(2);
    window->requestClose(2);
    runPendingEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(ModalTestHook::records().empty());
}

TEST_F(ScanPage, HomeAsksBeforeResultsAreDiscardedAndThenShowsTheHomePage)
{
    show();
    startScriptedScan();
    control->letGoOn();
    ASSERT_TRUE(waitForScanEnd(*window));
    ModalTestHook::setNextAnswer(2);
    // Answered Cancel, Home keeps the scan page, tab 1. The second click is answered OK and shows
    // the home page, tab 0.
    click(*window, "BtnHome");
    EXPECT_EQ(window->find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))->currentIndex(), 1);
    ModalTestHook::setNextAnswer(1);
    click(*window, "BtnHome");
    ASSERT_EQ(ModalTestHook::records().size(), 2U);
    EXPECT_EQ(ModalTestHook::records()[0].texts.at(QStringLiteral("message")), message("MSG0510"));
    EXPECT_EQ(window->find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))->currentIndex(), 0);
    // After Home the page holds no run, and each count goes back to zero.
    EXPECT_EQ(page().run(), nullptr);
    EXPECT_EQ(textOfNode(nodeOf(ItemKind::Messages)), QStringLiteral("Messages (0)"));
    // The statistics line is MSG0514 with "%s" replaced by "0 MB" and "%d" by "0".
    EXPECT_EQ(textOf(*window, "LblStatistics"),
              QString::fromStdString(program.texts().message("MSG0514"))
                  .replace(QStringLiteral("%s"), QStringLiteral("0 MB"))
                  .replace(QStringLiteral("%d"), QStringLiteral("0")));
}

// Pixels of the picture that differ from its most common colour, the background.
int inkOf(const QImage& picture)
{
    // Counts each pixel value once per occurrence over the whole picture.
    std::map<QRgb, int> colours;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            ++colours[picture.pixel(x, y)];
        }
    }
    // The largest count is taken as the background.
    int background = 0;
    for (const auto& [colour, count] : colours) {
        background = std::max(background, count);
    }
    // Ink is every pixel not of that most common colour. A 100 by 20 grab with 1,800 background
    // pixels has 200 pixels of ink.
    return picture.width() * picture.height() - background;
}

TEST_F(ScanPage, TheListStaysDrawnBehindAQuestion)
{
    writeBackup(program.backupRoot() + "/demo", backupNamed("Demo iPhone", "2021-01-01T10:00:00Z"),
                BackupContent::Demo);
    show();
    click(*window, "BtnScan");
    ASSERT_TRUE(waitForScanEnd(*window));
    const toolkit::ListUI& list = *window->find<toolkit::ListUI>(QStringLiteral("DataList"));
    ASSERT_GT(list.rowCount(), 0);
    // The list's area in window coordinates, so the window's grab covers just the list.
    const QRect area(list.widget().mapTo(window.get(), QPoint(0, 0)), list.widget().size());
    const int drawn = inkOf(window->grab(area).toImage());
    ASSERT_GT(drawn, 0);

    int drawnBehindTheBox = -1;
    // The callback runs while the question is up. The pending events let the window repaint behind
    // the box before it is grabbed. Then the box is closed with requestClose(2).
    ModalTestHook::setNextAnswer([&](toolkit::WindowImplBase& box) {
        runPendingEvents();
        drawnBehindTheBox = inkOf(window->grab(area).toImage());
        box.requestClose(2);
    });
    click(*window, "BtnHome");
    ASSERT_EQ(ModalTestHook::records().size(), 1U);
    // At least nine tenths of the ink must remain. With 1,000 drawn pixels, 900 or more must be
    // found behind the box.
    EXPECT_GE(drawnBehindTheBox, drawn * 9 / 10) << "of " << drawn;
}

TEST_F(ScanPage, AWrongPasswordSaysSoAndAsksAgainUntilCancelled)
{
    show();
    BackupSummary locked;
    locked.encrypted = true;
    locked.displayName = "Locked iPhone";
    // The chosen backup is marked encrypted, so the page asks for a password through the
    // decryption window.
    page().setChosenBackup(locked);
    page().setSourceFactory([this](BackupReader&) { return makeScriptedSource(control); });
    // Every open of the scripted source fails with WrongPassword, the first scan's and the retyped
    // password's alike.
    control->openResult = result::WrongPassword;
    control->letGoOn();
    ModalTestHook::setNextAnswer(1); // the wrong-password message
    // The first password dialog gets a second password and OK. This starts the second scan.
    ModalTestHook::setNextAnswer([](toolkit::WindowImplBase& dialog) {
        dialog.find<toolkit::EditUI>(QStringLiteral("EditPassword"))->setText(QStringLiteral("second try"));
        dialog.find<toolkit::ButtonUI>(QStringLiteral("BtnOK"))->performClick();
    });
    ModalTestHook::setNextAnswer(1); // the message again
    // The second password dialog is cancelled, which starts no scan.
    ModalTestHook::clickNext(QStringLiteral("BtnCancel"));
    window->postMessage(1031, 1);
    // The wait ends when the fourth modal, the cancelled dialog, has a non-zero result.
    ASSERT_TRUE(runEventsUntil(
        [] { return ModalTestHook::records().size() == 4 && ModalTestHook::records()[3].result != 0; }));
    runPendingEvents();

    // The expected order is message, password, message, password. This shows the message comes
    // before each request for a password.
    const char* layouts[] = {"xml\\MessageBox_Information.xml", "xml\\DecryptionWnd.xml",
                             "xml\\MessageBox_Information.xml", "xml\\DecryptionWnd.xml"};
    for (std::size_t index = 0; index < 4; ++index) {
        EXPECT_EQ(ModalTestHook::records()[index].layout, QString::fromLatin1(layouts[index]));
    }
    EXPECT_EQ(ModalTestHook::records()[0].texts.at(QStringLiteral("message")), message("MSG0302"));
    // The first scan comes from the posted message and the second from the retyped password.
    EXPECT_EQ(page().scanNumber(), 2) << "the second password started a second scan, the cancel none";
    for (const char* name : {"BtnSelDir", "BackupFileList", "MainTabPage"}) {
        EXPECT_TRUE(isEnabled(*window, name)) << name;
    }
    EXPECT_EQ(window->find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))->currentIndex(), 0)
        << "back on the home page, not on a scan page that waits for nothing";
    EXPECT_EQ(page().run(), nullptr);
}

// An encrypted backup opened with its password through the real decryption program shows what
// its plain twin holds.
TEST_F(ScanPage, AnEncryptedBackupOpensWithItsPasswordAndShowsWhatItsPlainTwinHolds)
{
    // The plain twin is written outside the backup root; only the encrypted copy lies inside it.
    // Its counts from a scan without the window are the expectation.
    const std::string plain =
        writeBackup(program.backupRoot() + "/../plain-twin",
                    backupNamed("Locked iPhone", "2021-01-01T10:00:00Z"), BackupContent::Demo);
    fixtures::EncryptionOptions options;
    options.password = "open sesame";
    fixtures::encryptBackup(plain, program.backupRoot() + "/locked", options);
    const auto expected = countsOfDirectScan(plain);
    show();
    // Decryption runs through the built fixture program named "tool", so the backup is opened by a
    // real separate program.
    window->backupReader().setDecryptionProgram(fixtures::builtProgram("tool"));
    ModalTestHook::setNextAnswer([](toolkit::WindowImplBase& dialog) {
        dialog.find<toolkit::EditUI>(QStringLiteral("EditPassword"))->setText(QStringLiteral("open sesame"));
        dialog.find<toolkit::ButtonUI>(QStringLiteral("BtnOK"))->performClick();
    });
    click(*window, "BtnScan");
    ASSERT_TRUE(waitForScanEnd(*window));
    // The correct password means the decryption window is the only modal shown.
    ASSERT_EQ(ModalTestHook::records().size(), 1u);
    EXPECT_EQ(ModalTestHook::records()[0].layout, QStringLiteral("xml\\DecryptionWnd.xml"));
    for (const ItemKind kind : allItemKinds) {
        const QString name =
            QString::fromUtf8(itemKindName(kind).data(), static_cast<qsizetype>(itemKindName(kind).size()));
        EXPECT_EQ(textOfNode(nodeOf(kind)), QStringLiteral("%1 (%2)").arg(name).arg(expected.at(kind)));
    }
    EXPECT_FALSE(isShown(*window, "LblUnread"));
}

TEST_F(ScanPage, DatabasesThatCouldNotBeReadAreNamedOnThePage)
{
    fixtures::BackupBuilder backup(program.backupRoot() + "/damaged", fixtures::ManifestFormat::Database);
    backup.infoPlist(backupNamed("Damaged iPhone", "2021-01-01T10:00:00Z"));
    // 8,192 bytes of 'x' follow the SQLite header string and its zero byte. Each database starts
    // like SQLite but cannot be read as one.
    const std::string garbage(8192, 'x');
    backup.addFile("HomeDomain", "Library/SMS/sms.db", "SQLite format 3" + std::string(1, '\0') + garbage);
    backup.addFile("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb",
                   "SQLite format 3" + std::string(1, '\0') + garbage);
    backup.write();
    show();
    click(*window, "BtnScan");
    ASSERT_TRUE(waitForScanEnd(*window));
    EXPECT_TRUE(isShown(*window, "LblUnread"));
    const QString unread = textOf(*window, "LblUnread");
    EXPECT_TRUE(unread.contains(QStringLiteral("Messages (HomeDomain/Library/SMS/sms.db)")))
        << unread.toStdString();
    EXPECT_TRUE(
        unread.contains(QStringLiteral("Contacts (HomeDomain/Library/AddressBook/AddressBook.sqlitedb)")))
        << unread.toStdString();
    // The backup holds no Notes database, so Notes must not be named as unreadable.
    EXPECT_FALSE(unread.contains(QStringLiteral("Notes"))) << "a database the backup lacks is no fault";
}

// The messages an iOS 16 phone keeps in "Recently Deleted" reach the window: the deleted-only
// filter keeps their conversations, and the messages lost for good are counted on the page.
TEST_F(ScanPage, RecentlyDeletedMessagesShowInTheDeletedOnlyList)
{
    fixtures::MessagesDatabase messages;
    messages.keepsRecentlyDeleted = true;
    // Two handles and two chats, one per phone number, with handle 1 in chat 1 and handle 2 in
    // chat 2.
    messages.handles = {{.rowId = 1, .id = "+447700900123"}, {.rowId = 2, .id = "+447700900456"}};
    messages.chats = {{.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}},
                      {.rowId = 2, .chatIdentifier = "+447700900456", .handleIds = {2}}};
    // Dates count a billion units to the second, so sent lies 700,000,000 seconds from the date's
    // starting point.
    constexpr std::int64_t second = 1'000'000'000;
    const std::int64_t sent = 700'000'000 * second;
    // Row 2 belongs to no chat but is recorded as recently deleted from chat 1. Row 7 comes after
    // the gap left by rows 4 to 6.
    messages.messages = {
        {.rowId = 1, .text = "live", .handleId = 1, .date = sent},
        {.rowId = 2,
         .text = "kept after deleting",
         .handleId = 1,
         .date = sent + 1 * second,
         .chatIds = {},
         .recentlyDeletedFromChats = {1}},
        {.rowId = 3, .text = "only live here", .handleId = 2, .date = sent + 2 * second, .chatIds = {2}},
        // ROWIDs 4 to 6 were deleted for good.
        {.rowId = 7, .text = "last", .handleId = 2, .date = sent + 3 * second, .chatIds = {2}},
    };
    const fixtures::TempFolder scratch;
    fixtures::writeMessagesDatabase(scratch / "sms.db", messages);
    fixtures::BackupBuilder backup(program.backupRoot() + "/deleted", fixtures::ManifestFormat::Database);
    backup.infoPlist(backupNamed("Deleting iPhone", "2023-01-01T10:00:00Z"));
    backup.addFile("HomeDomain", "Library/SMS/sms.db", fixtures::readFile(scratch / "sms.db"));
    backup.write();
    show();
    click(*window, "BtnScan");
    ASSERT_TRUE(waitForScanEnd(*window));

    auto* tree = window->find<toolkit::TreeUI>(QStringLiteral("NodeTree"));
    tree->selectNode(nodeOf(ItemKind::Messages));
    runPendingEvents();
    auto& list = *window->find<toolkit::ListUI>(QStringLiteral("DataList"));
    // Two rows, one per conversation, before the filter.
    ASSERT_EQ(list.rowCount(), 2);
    window->find<toolkit::OptionUI>(QStringLiteral("OptOnOffFilter"))->setSelected(true);
    runPendingEvents();
    std::vector<int> shown;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (!list.row(row).hidden) {
            shown.push_back(row);
        }
    }
    // Only chat 1 holds a recently deleted message, so only its conversation stays visible.
    ASSERT_EQ(shown.size(), 1u) << "only the conversation with a deleted message stays";
    EXPECT_EQ(list.row(shown.front()).textColor, QColor(0xF3, 0x73, 0x02)) << "in the deleted colour";
    // Rows 4, 5 and 6 are missing between rows 3 and 7. These 3 rows are counted as deleted
    // messages not found.
    EXPECT_TRUE(
        textOf(*window, "LblStatistics").endsWith(QStringLiteral("; 3 deleted messages were not found")))
        << textOf(*window, "LblStatistics").toStdString();
}

} // namespace
} // namespace lumidex::app
