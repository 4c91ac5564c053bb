// The print window in the real main window, on a fixture backup scanned through the scan page:
// the page shows the ticked notes and not the unticked one under the category's heading, in the
// window's language, prints them to a PDF file (read back with pdftotext) with the page numbers
// at the foot of the pages, and Escape while the page is built asks, then closes without waiting for the
// builder. Screenshots of the waiting and the shown page go into the build folder, in English
// and in German.
#include "app/CPrintWnd.h"
#include "app/CScanVrtWnd.h"
#include "app/MessageFormat.h"
#include "platform/Folders.h"
#include "store/ScanRun.h"
#include "tests/app/PageFlowSupport.h"
#include "tests/fixtures/ProcessRunner.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/ModalTestHook.h"
#include "toolkit/TreeUI.h"
#include "toolkit/WebBrowserUI.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QPrinter>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

namespace lumidex::app {
namespace {

using namespace testing;
using toolkit::ModalTestHook;

// Unlike the preview tests, the caller adds the language suffix to the file name.
void save(QWidget& window, const QString& name)
{
    const QString folder = QStringLiteral(LUMIDEX_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + name)) << name.toStdString();
}

// Both events go straight to the window through sendEvent, so the key is handled before pressKey
// returns.
void pressKey(QWidget& window, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&window, &release);
}

class PrintWindow : public ::testing::TestWithParam<const char*>
{
protected:
    // The print template is copied from the build into the program's folder before the window
    // opens. The scan runs through the real button, and the ASSERT ends the test if the scan never
    // finishes.
    void SetUp() override
    {
        program.copyShippedLanguages();
        program.texts().setLanguage(GetParam());
        suffix = QStringLiteral("_%1.png").arg(QString::fromLatin1(GetParam()).toLower());
        fixtures::writeFile(program / "template/Print.html",
                            fixtures::readFile(fixtures::builtProgram("template/Print.html")));
        writeBackup(program.backupRoot() + "/demo", backupNamed("Anna's iPhone", "2024-03-02T18:45:10Z"),
                    BackupContent::Demo);
        window = showMainWindow(program.texts());
        click(*window, "BtnScan");
        ASSERT_TRUE(waitForScanEnd(*window));
    }
    void TearDown() override
    {
        window.reset();
        ModalTestHook::reset();
    }

    toolkit::TreeUI& tree() const { return *window->find<toolkit::TreeUI>(QStringLiteral("NodeTree")); }
    // Results come from the scan page's last run and are filled only after the scan in SetUp has
    // ended.
    const ScanResults& results() const { return window->scanPage().run()->results(); }
    void select(ItemKind kind)
    {
        // An unknown category selects nothing, but events are still run.
        if (toolkit::TreeNode* node = categoryNode(*window, kind)) {
            tree().selectNode(node);
        }
        runPendingEvents();
    }
    // Lists the notes and unticks the one called `title`.
    void untickNote(const std::string& title)
    {
        select(ItemKind::Notes);
        const auto& notes = results().notes;
        // Rows of the data list are taken to be in the order of results().notes, so the row index
        // matches the note's position. Each note with the title gets its check box clicked.
        for (std::size_t row = 0; row < notes.size(); ++row) {
            if (notes[row].title == title) {
                window->find<toolkit::ListUI>(QStringLiteral("DataList"))->clickCheck(static_cast<int>(row));
            }
        }
        runPendingEvents();
    }
    QString message(const char* key) { return QString::fromStdString(program.texts().message(key)); }

    TestProgram program;
    QString suffix;
    std::unique_ptr<CMainWnd> window;
};

TEST_P(PrintWindow, ShowsTheTickedRecordsAndPrintsThemToAPdfFile)
{
    ASSERT_GE(results().notes.size(), 3U);
    untickNote("Hike kit");
    const std::string pdf = program / "notes.pdf";
    std::string shownPage;
    QString printButton;
    int printedPages = 0;
    // The answer runs while the print window is modal. A failed ASSERT inside it returns only from
    // the lambda, not from the test. printTo returns the number of pages it printed, which the
    // page-number check below uses.
    ModalTestHook::setNextAnswer([&](toolkit::WindowImplBase& shown) {
        auto& print = dynamic_cast<CPrintWnd&>(shown);
        auto* pages = print.find<toolkit::TabLayoutUI>(QStringLiteral("PrintTabPage"));
        ASSERT_TRUE(runEventsUntil([&] { return pages->currentIndex() == 1 && print.isIdle(); }));
        auto* browser = print.find<toolkit::WebBrowserUI>(QStringLiteral("WebPagePrint"));
        shownPage = print.pagePath();
        EXPECT_EQ(browser->location().toStdString(), shownPage);
        printButton = textOf(print, "BtnPrint");
        EXPECT_TRUE(print.findControl(QStringLiteral("BtnPrint"))->isEnabled());
        save(print, QStringLiteral("print_window_shown") + suffix);

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printedPages = print.printTo(printer);
        click(print, "closebtn");
    });
    // Returns once the print window has closed, so everything recorded inside the answer is ready.
    click(*window, "BtnPrint");

    ASSERT_EQ(ModalTestHook::records().size(), 1U);
    EXPECT_EQ(ModalTestHook::records()[0].layout, QStringLiteral("xml\\PrintWnd.xml"));
    EXPECT_EQ(ModalTestHook::records()[0].result, 1) << "closed when nothing runs";
    EXPECT_EQ(ModalTestHook::records()[0].texts.at(QStringLiteral("Title")),
              QString::fromStdString(program.texts().section("PrintWnd").text("Title")));
    EXPECT_EQ(printButton, QString::fromStdString(program.texts().section("PrintWnd").text("BtnPrint")));
    EXPECT_EQ(shownPage, program / "cache/lumidex/Print/page") << "written into the work folder";

    const QString pdfToText = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdfToText.isEmpty()) << "pdftotext (poppler-utils) is missing: run scripts/install-deps";
    // With "-" as its output, pdftotext writes the text to standard output.
    const fixtures::ProcessResult text = fixtures::runProcess(pdfToText.toStdString(), {pdf, "-"});
    ASSERT_EQ(text.exitStatus, 0) << text.standardError;
    EXPECT_NE(text.standardOutput.find("Shopping"), std::string::npos) << text.standardOutput;
    EXPECT_EQ(text.standardOutput.find("Hike kit"), std::string::npos) << "not ticked";
    const TextSection words = program.texts().section("PrintWnd");
    EXPECT_NE(text.standardOutput.find(words.text("LblTitle")), std::string::npos) << text.standardOutput;
    EXPECT_NE(text.standardOutput.find(program.texts().section("PageScan").text("TreeNotes")),
              std::string::npos)
        << "the category's heading";
    ASSERT_GE(printedPages, 1);
    // Both arguments are the page count, so this looks for the last page's footer, for example the
    // footer with 1 and 1 for a one-page print.
    EXPECT_NE(text.standardOutput.find(formatMessage(words.text("PageNumber"), {printedPages, printedPages})),
              std::string::npos)
        << text.standardOutput;
    EXPECT_EQ(text.standardOutput.find("Print\n"), std::string::npos)
        << "the page's print link is not printed";
    const std::string page = fixtures::readFile(shownPage);
    EXPECT_EQ(page.find("print:"), std::string::npos) << "no raw print link at the top";
    EXPECT_NE(page.find("Shopping"), std::string::npos);
    EXPECT_EQ(page.find("Hike kit"), std::string::npos);
}

// OK closes the window while its builder is still held inside the build: neither the question
// nor the close waits for the builder, which ends on its own once let go and writes nothing.
TEST_P(PrintWindow, EscapeWhileThePageIsBuiltAsksAndOkClosesAtOnce)
{
    select(ItemKind::Notes);
    CPrintWnd::Setup setup;
    setup.dataFolder = program.folder();
    setup.workFolder = program / "work";
    // Every note is ticked, one flag per scanned note.
    setup.choice = PrintChoice {ItemKind::Notes, false, std::vector<bool>(results().notes.size(), true)};
    auto print = std::make_unique<CPrintWnd>(program.texts(), results(), setup);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> building {false};
    std::atomic<bool> heldUntilReleased {false};
    // The hook sets `building` and then blocks until the promise is fulfilled or a minute passes.
    // heldUntilReleased is true only if the promise was fulfilled in time.
    print->setBeforeBuild([&building, &heldUntilReleased, released] {
        building = true;
        // A window that waits for its builder would wait here for ever: the builder goes on
        // after a minute, and the test then fails instead of hanging.
        heldUntilReleased = released.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    });
    // The first answer is for the print window. It waits until the builder is inside the hook,
    // checks the waiting page (tab 0), grabs it and presses Escape. The key opens the question,
    // which the second answer confirms.
    ModalTestHook::setNextAnswer([&](toolkit::WindowImplBase& waiting) {
        ASSERT_TRUE(runEventsUntil([&] { return building.load(); }));
        EXPECT_EQ(waiting.find<toolkit::TabLayoutUI>(QStringLiteral("PrintTabPage"))->currentIndex(), 0);
        save(waiting, QStringLiteral("print_window_waiting") + suffix);
        pressKey(waiting, Qt::Key_Escape);
    });
    ModalTestHook::setNextAnswer([&](toolkit::WindowImplBase& question) { click(question, "okbtn"); });
    print->create(window.get(), 800, 600);
    const int result = print->showModal();
    // Read before releasing the builder, so it shows whether the window closed while the build was
    // still held.
    const bool builderStillAtWork = !print->isIdle();
    // The builder is let out of its hook before the window is destroyed.
    release.set_value();
    print.reset();

    EXPECT_EQ(result, 2) << "the print window was cancelled";
    EXPECT_TRUE(builderStillAtWork) << "the window closed before its builder ended";
    EXPECT_TRUE(heldUntilReleased) << "the window never waited for its builder";
    ASSERT_EQ(ModalTestHook::records().size(), 2U);
    // The first record has result 2, and the second is the question with MSG0903, answered with 1.
    EXPECT_EQ(ModalTestHook::records()[0].result, 2);
    EXPECT_EQ(ModalTestHook::records()[1].texts.at(QStringLiteral("message")), message("MSG0903"));
    EXPECT_EQ(ModalTestHook::records()[1].result, 1);
    EXPECT_FALSE(platform::pathExists(program / "work/Print/page")) << "a cancelled page is not written";
}

TEST_P(PrintWindow, EscapeAnsweredCancelLetsTheBuildGoOnAndShowsThePage)
{
    select(ItemKind::Notes);
    CPrintWnd::Setup setup;
    setup.dataFolder = program.folder();
    setup.workFolder = program / "work";
    setup.choice = PrintChoice {ItemKind::Notes, false, std::vector<bool>(results().notes.size(), true)};
    CPrintWnd print(program.texts(), results(), setup);
    std::promise<void> questionShown;
    std::shared_future<void> shown = questionShown.get_future().share();
    // The builder cannot go on until the question has been shown. This makes sure Escape arrives
    // in the middle of the build.
    print.setBeforeBuild([shown] { shown.wait(); });
    bool pageShown = false;
    // Escape opens the question, and its answer runs inside pressKey. It releases the builder and
    // chooses cancel. After that the first answer waits for the finished page and closes the
    // window with closebtn.
    ModalTestHook::setNextAnswer([&](toolkit::WindowImplBase& waiting) {
        pressKey(waiting, Qt::Key_Escape);
        auto* pages = waiting.find<toolkit::TabLayoutUI>(QStringLiteral("PrintTabPage"));
        pageShown = runEventsUntil([&] { return pages->currentIndex() == 1 && print.isIdle(); });
        click(waiting, "closebtn");
    });
    ModalTestHook::setNextAnswer([&](toolkit::WindowImplBase& question) {
        questionShown.set_value();
        click(question, "cancelbtn");
    });
    print.create(window.get(), 800, 600);
    EXPECT_EQ(print.showModal(), 1) << "closed by the second press, once the page was shown";
    EXPECT_TRUE(pageShown);
    ASSERT_EQ(ModalTestHook::records().size(), 2U);
    EXPECT_EQ(ModalTestHook::records()[1].result, 2);
    EXPECT_NE(fixtures::readFile(program / "work/Print/page").find("Shopping"), std::string::npos);
}

// Three seconds of silence as 8 kHz 16-bit PCM: a sound whose length the player can tell.
void writeSilence(const std::string& path)
{
    // 3 seconds at 8000 samples a second and 2 bytes a sample give 48000 bytes of data.
    constexpr std::uint32_t dataBytes = 3 * 8000 * 2;
    // Writes `value` in `bytes` bytes, lowest byte first, as the WAV header requires.
    const auto little = [](std::uint32_t value, int bytes) {
        std::string text;
        for (int index = 0; index < bytes; ++index) {
            text += static_cast<char>((value >> (8 * index)) & 0xFF);
        }
        return text;
    };
    // The header has a RIFF size of 36 + 48000, a 16-byte fmt chunk with format 1 (PCM) and 1
    // channel, a rate of 8000 and 16000 bytes a second (8000 × 2), a block of 2 bytes and 16 bits
    // a sample. Then comes the data chunk of zeros.
    fixtures::writeFile(path,
                        "RIFF" + little(36 + dataBytes, 4) + "WAVEfmt " + little(16, 4) + little(1, 2) +
                            little(1, 2) + little(8000, 4) + little(16000, 4) + little(2, 2) + little(16, 2) +
                            "data" + little(dataBytes, 4) + std::string(dataBytes, '\0'));
}

// A printed conversation shows its picture made small for the page, beside the page in the
// work folder, and its voice message with the length; the view shows the picture.
TEST_P(PrintWindow, APrintedConversationShowsItsPicturesAndTheLengthOfItsSounds)
{
    // A 2000 by 1000 picture keeps its 2:1 shape when made small, which is why 480 by 240 is
    // expected below.
    QImage wide(2000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    ASSERT_TRUE(wide.save(QString::fromStdString(program / "photo"), "JPG"));
    writeSilence(program / "voice");
    MessageRecord message;
    message.dateText = "2024-03-01 09:00:00";
    message.handle = "+4915550001";
    message.contactName = "Anna Berg";
    message.handleId = 1;
    // The third picture has size 0 and no path in the backup, so the page must say it is not in
    // the backup and give it no picture.
    message.attachments =
        std::make_shared<const std::vector<MessageAttachment>>(std::vector<MessageAttachment> {
            {"IMG_0001.JPG", AttachmentKind::Picture, 1000, "", "f1", program / "photo"},
            {"Audio Message.caf", AttachmentKind::Sound, 48044, "", "f2", program / "voice"},
            {"IMG_0002.JPG", AttachmentKind::Picture, 0, "~/IMG_0002.JPG"}});
    ScanResults conversation;
    conversation.conversations[1] = {message};
    conversation.messages = {message};
    CPrintWnd::Setup setup;
    setup.dataFolder = program.folder();
    setup.workFolder = program / "work";
    // The player folder is the built Player1's folder, so the printed page can show the sound's
    // length of 3 seconds.
    setup.playerFolder = std::filesystem::path(fixtures::builtProgram("Player1")).parent_path().string();
    setup.choice = PrintChoice {ItemKind::Messages, false, {true}};
    CPrintWnd print(program.texts(), conversation, setup);
    QImage shownPicture;
    ModalTestHook::setNextAnswer([&](toolkit::WindowImplBase& waiting) {
        auto* pages = waiting.find<toolkit::TabLayoutUI>(QStringLiteral("PrintTabPage"));
        ASSERT_TRUE(runEventsUntil([&] { return pages->currentIndex() == 1 && print.isIdle(); }));
        auto* browser = waiting.find<toolkit::WebBrowserUI>(QStringLiteral("WebPagePrint"));
        shownPicture = browser->document()
                           ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pictures/1.jpg")))
                           .value<QImage>();
        save(waiting, QStringLiteral("print_window_conversation") + suffix);
        click(waiting, "closebtn");
    });
    print.create(window.get(), 800, 600);
    print.showModal();

    const std::string page = fixtures::readFile(program / "work/Print/page");
    const bool german = std::string(GetParam()) == "German";
    EXPECT_NE(page.find(german ? "Bild:</span> IMG_0001.JPG (1000 Bytes)"
                               : "Picture:</span> IMG_0001.JPG (1000 bytes)"),
              std::string::npos)
        << page;
    // 48044 bytes divided by 1024 is 46.92, printed with one decimal as "46.9 KB", and with a
    // decimal comma in German.
    EXPECT_NE(page.find(german ? "(46,9 KB)" : "(46.9 KB)"), std::string::npos) << page;
    EXPECT_NE(page.find(german ? "nicht im Backup" : "not in the backup"), std::string::npos) << page;
    EXPECT_NE(page.find("<img src=\"pictures/1.jpg\" width=\"480\" height=\"240\""), std::string::npos)
        << page;
    EXPECT_NE(page.find("Audio Message.caf, 3 "), std::string::npos) << page;
    EXPECT_EQ(page.find("pictures/2.jpg"), std::string::npos) << "a file not in the backup has no picture";
    QImage written(QString::fromStdString(program / "work/Print/pictures/1.jpg"));
    EXPECT_EQ(written.size(), QSize(480, 240));
    EXPECT_EQ(shownPicture.size(), QSize(480, 240)) << "the view shows the picture";
}

TEST_P(PrintWindow, ThePageGoesIntoTheWorkFolderNeverBesideTheProgram)
{
    select(ItemKind::Notes);
    // A file named "Print" beside the program has to stay as it was; the page goes into the work
    // folder only.
    fixtures::writeFile(program / "Print", "a file where an older build kept its page");
    CPrintWnd::Setup setup;
    setup.dataFolder = program.folder();
    setup.workFolder = program / "work";
    setup.choice = PrintChoice {ItemKind::Notes, false, std::vector<bool>(results().notes.size(), true)};
    CPrintWnd print(program.texts(), results(), setup);
    ModalTestHook::setNextAnswer([&](toolkit::WindowImplBase& shown) {
        auto* pages = shown.find<toolkit::TabLayoutUI>(QStringLiteral("PrintTabPage"));
        ASSERT_TRUE(runEventsUntil([&] { return pages->currentIndex() == 1 && print.isIdle(); }));
        // Once the page is shown and the window is idle, Escape closes it with result 1 and no
        // question.
        pressKey(shown, Qt::Key_Escape);
    });
    print.create(window.get(), 800, 600);
    EXPECT_EQ(print.showModal(), 1);
    EXPECT_EQ(print.pagePath(), program / "work/Print/page");
    EXPECT_NE(fixtures::readFile(print.pagePath()).find("Shopping"), std::string::npos);
    const auto permissions = std::filesystem::status(program / "work/Print").permissions();
    // Neither group nor others may hold any right on the work folder's Print directory.
    EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none)
        << "the user's copy of the page is closed to others";
    EXPECT_EQ(fixtures::readFile(program / "Print"), "a file where an older build kept its page");
}

// A page longer than one sheet carries "Page n of m" at the foot of every sheet.
TEST_P(PrintWindow, EveryPrintedPageCarriesItsNumber)
{
    ScanResults many;
    // 120 notes make a page longer than one sheet, so at least two pages are printed.
    for (int index = 0; index < 120; ++index) {
        many.notes.push_back(NoteRecord {0, "2024-02-20 08:00:00", "Note " + std::to_string(index), "Body"});
    }
    CPrintWnd::Setup setup;
    setup.dataFolder = program.folder();
    setup.workFolder = program / "work";
    setup.choice = PrintChoice {ItemKind::Notes, false, std::vector<bool>(many.notes.size(), true)};
    CPrintWnd print(program.texts(), many, setup);
    const std::string pdf = program / "many.pdf";
    int pages = 0;
    ModalTestHook::setNextAnswer([&](toolkit::WindowImplBase& shown) {
        auto* tabs = shown.find<toolkit::TabLayoutUI>(QStringLiteral("PrintTabPage"));
        ASSERT_TRUE(runEventsUntil([&] { return tabs->currentIndex() == 1 && print.isIdle(); }));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        pages = print.printTo(printer);
        click(shown, "closebtn");
    });
    print.create(window.get(), 800, 600);
    print.showModal();

    ASSERT_GE(pages, 2);
    const QString pdfToText = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdfToText.isEmpty());
    const fixtures::ProcessResult text = fixtures::runProcess(pdfToText.toStdString(), {pdf, "-"});
    ASSERT_EQ(text.exitStatus, 0) << text.standardError;
    const std::string format = program.texts().section("PrintWnd").text("PageNumber");
    std::vector<std::string> sheets;
    std::size_t start = 0;
    // pdftotext ends each page with a form feed. Each sheet is the text before its '\f', and the
    // search for the next one starts just after it.
    for (std::size_t end = text.standardOutput.find('\f'); end != std::string::npos;
         end = text.standardOutput.find('\f', start)) {
        sheets.push_back(text.standardOutput.substr(start, end - start));
        start = end + 1;
    }
    // One footer is expected per printed page, so the number of form feeds must equal the count
    // printTo returned.
    ASSERT_EQ(sheets.size(), static_cast<std::size_t>(pages));
    for (int sheet = 1; sheet <= pages; ++sheet) {
        EXPECT_NE(sheets[static_cast<std::size_t>(sheet - 1)].find(formatMessage(format, {sheet, pages})),
                  std::string::npos)
            << "sheet " << sheet;
    }
    EXPECT_NE(text.standardOutput.find("Note 119"), std::string::npos) << "nothing is cut off the last sheet";
}

// Every PrintWindow test runs once in English and once in German.
INSTANTIATE_TEST_SUITE_P(Languages, PrintWindow, ::testing::Values("English", "German"));

} // namespace
} // namespace lumidex::app
