// Screenshots of the page flow for review, in English and in German: the backup list with
// fixture backups, the scan page during a scan and after it, every item-list layout on the
// demo backup (a conversation of messages and one of WhatsApp at their attachments among them),
// the password dialog and the questions of the flow, and a window drawn for a
// desktop without compositing. They are written into the build folder (screenshots/).
#include "app/AttachmentTile.h"
#include "app/CDecryptionWnd.h"
#include "app/CMessageBox.h"
#include "app/CScanVrtWnd.h"
#include "app/MessageFormat.h"
#include "tests/app/PageFlowSupport.h"
#include "tests/app/ScriptedScanSource.h"
#include "tests/fixtures/TempFolder.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/ModalTestHook.h"
#include "toolkit/TreeUI.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace lumidex::app {
namespace {

using namespace testing;

// Creates the screenshot folder if it is absent and records a failure if the grabbed image cannot
// be written.
void save(QWidget& window, const QString& name)
{
    const QString folder = QStringLiteral(LUMIDEX_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + name)) << name.toStdString();
}

class PageScreenshots : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        program.copyShippedLanguages();
        program.texts().setLanguage(GetParam());
        // For example, "English" gives "_english.png", so both languages' shots of a page sit side
        // by side.
        suffix = QStringLiteral("_%1.png").arg(QString::fromLatin1(GetParam()).toLower());
    }
    void TearDown() override
    {
        // The script control is let go before the window that runs the scan is destroyed; the hook
        // is reset last.
        control->letGoOn();
        window.reset();
        toolkit::ModalTestHook::reset();
    }
    void saveAs(QWidget& shown, const char* name) { save(shown, QString::fromLatin1(name) + suffix); }
    std::vector<AttachmentTile*> tilesOnView() const
    {
        std::vector<AttachmentTile*> found;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            // A row that left the view is hidden at once, and deleted later.
            auto* tile = dynamic_cast<AttachmentTile*>(widget);
            if (tile != nullptr && widget->isVisible()) {
                found.push_back(tile);
            }
        }
        return found;
    }
    // The first conversation of the listed category with a picture of the backup among its
    // attachments (else with any attachment), scrolled to it once the thumbnails on view are there.
    void saveConversationWithAttachments(const std::string& name)
    {
        auto* rows = window->find<toolkit::ListUI>(QStringLiteral("DataList"));
        auto* bubbles = window->find<toolkit::ListUI>(QStringLiteral("MessagesList"));
        QScrollBar* scrollBar = bubbles->findChild<QAbstractScrollArea*>()->verticalScrollBar();
        // Selects the row, then scrolls by the bubble's top offset, adding to the current value,
        // to bring that bubble to the top.
        const auto showBubble = [&](int row, int bubble) {
            rows->selectRow(row);
            runPendingEvents();
            scrollBar->setValue(scrollBar->value() + bubbles->rowRect(bubble).top());
            runPendingEvents();
        };
        // Holds the row and bubble of the conversation chosen.
        std::optional<std::pair<int, int>> found;
        // First pass: a tile whose thumbnail has a path, meaning a picture of the backup.
        for (int row = 0; row < rows->rowCount() && !found; ++row) {
            rows->selectRow(row);
            runPendingEvents();
            for (int bubble = 1; bubble < bubbles->rowCount() && !found; ++bubble) {
                showBubble(row, bubble);
                const std::vector<AttachmentTile*> tiles = tilesOnView();
                if (std::any_of(tiles.begin(), tiles.end(),
                                [](const AttachmentTile* tile) { return !tile->thumbnailPath().empty(); })) {
                    found.emplace(row, bubble);
                }
            }
        }
        // The second pass runs only if the first found nothing, because its loop checks found. It
        // accepts any visible tile.
        for (int row = 0; row < rows->rowCount() && !found; ++row) {
            rows->selectRow(row);
            runPendingEvents();
            for (int bubble = 1; bubble < bubbles->rowCount() && !found; ++bubble) {
                showBubble(row, bubble);
                if (!tilesOnView().empty()) {
                    found.emplace(row, bubble);
                }
            }
        }
        ASSERT_TRUE(found.has_value()) << name << ": no conversation with attachments";
        showBubble(found->first, found->second);
        // Waits until every visible tile has no thumbnail path, has its thumbnail, or has failed
        // to get it, so the shot shows no half-loaded tiles.
        ASSERT_TRUE(runEventsUntil([this] {
            const std::vector<AttachmentTile*> tiles = tilesOnView();
            return std::all_of(tiles.begin(), tiles.end(), [](const AttachmentTile* tile) {
                return tile->thumbnailPath().empty() || tile->hasThumbnail() || tile->thumbnailFailed();
            });
        }));
        // Scrolls back 60 pixels, never below 0, so the shot shows a little above the bubble.
        scrollBar->setValue(std::max(0, scrollBar->value() - 60));
        runPendingEvents();
        saveAs(*window, name.c_str());
    }
    QString message(const char* key) { return QString::fromStdString(program.texts().message(key)); }

    TestProgram program;
    QString suffix;
    // Shared with the scripted source that the factory makes, so the test can hold and release the
    // scan.
    std::shared_ptr<ScriptControl> control = std::make_shared<ScriptControl>();
    std::unique_ptr<CMainWnd> window;
};

TEST_P(PageScreenshots, TheBackupListAndTheScanPageDuringAScan)
{
    // Three fixture backups, one of them encrypted, fill the backup list.
    writeBackup(program.backupRoot() + "/a", backupNamed("Anna's iPhone", "2024-03-02T18:45:10Z"),
                BackupContent::Empty);
    writeBackup(program.backupRoot() + "/b", backupNamed("Work iPhone (encrypted)", "2023-11-20T09:05:44Z"),
                BackupContent::Encrypted);
    writeBackup(program.backupRoot() + "/c", backupNamed("Old iPhone 5", "2016-05-10T08:30:12Z"),
                BackupContent::Empty);
    window = showMainWindow(program.texts());
    saveAs(*window, "page_backup_list");

    // The scan page builds the scripted source in place of a real one, so the test controls its
    // progress.
    window->scanPage().setSourceFactory([this](BackupReader&) { return makeScriptedSource(control); });
    window->postMessage(1031, 1);
    // Waits until the page shows 10% before the shot of a running scan.
    ASSERT_TRUE(runEventsUntil([this] { return textOf(*window, "LblPercent") == QStringLiteral("10%"); }));
    saveAs(*window, "page_scan_running");
    click(*window, "BtnScanPause");
    saveAs(*window, "page_scan_paused");
    // The scan is let go before the same button is clicked again to resume, so the scan can run to
    // its end.
    control->letGoOn();
    click(*window, "BtnScanPause");
    ASSERT_TRUE(waitForScanEnd(*window));
}

TEST_P(PageScreenshots, EveryItemListLayoutOnTheDemoBackup)
{
    writeBackup(program.backupRoot() + "/demo", backupNamed("Anna's iPhone", "2024-03-02T18:45:10Z"),
                BackupContent::Demo);
    window = showMainWindow(program.texts());
    click(*window, "BtnScan");
    ASSERT_TRUE(waitForScanEnd(*window));
    saveAs(*window, "page_scan_results");

    auto* tree = window->find<toolkit::TreeUI>(QStringLiteral("NodeTree"));
    for (toolkit::TreeNode* group : tree->topNodes()) {
        for (toolkit::TreeNode* node : tree->children(group)) {
            // Nodes tagged 0 and disabled categories are skipped.
            if (node->tag == 0 || !node->enabled) {
                continue;
            }
            tree->selectNode(node);
            runPendingEvents();
            const auto kind = static_cast<ItemKind>(node->tag);
            EXPECT_FALSE(window->findControl(QStringLiteral("LiveLayout"))->isVisible())
                << "a Live Photo's button never outlives its category";
            std::string name(itemKindName(kind));
            // Spaces become underscores in the file name, so a name like "Camera Roll" gives
            // "list_Camera_Roll".
            std::replace(name.begin(), name.end(), ' ', '_');
            saveAs(*window, ("list_" + name).c_str());
            if (kind == ItemKind::AppPhotos) {
                // Double-clicking the first row opens its files for a second shot.
                window->find<toolkit::ListUI>(QStringLiteral("DataList"))
                    ->notify(toolkit::events::listItemDoubleClick, 0);
                runPendingEvents();
                saveAs(*window, "list_App_Photos_files");
            }
            if (kind == ItemKind::CameraRoll) {
                // The Live Photo, previewed beside the list.
                window->find<toolkit::ListUI>(QStringLiteral("DataList"))->selectRow(3);
                // The shot waits until the preview has finished drawing the picture.
                ASSERT_TRUE(runEventsUntil([this] { return window->previewPane().pictureFinished(); }));
                runPendingEvents();
                saveAs(*window, "list_Camera_Roll_live_photo");
            }
            if (kind == ItemKind::Messages || kind == ItemKind::WhatsApp) {
                saveConversationWithAttachments("list_" + name + "_conversation_attachments");
            }
            auto* list = window->find<toolkit::ListUI>(QStringLiteral("DataList"));
            if (kind == ItemKind::SafariBookmark || kind == ItemKind::AppDocument) {
                // Their groups first; a double click opens the first one.
                list->notify(toolkit::events::listItemDoubleClick, 0);
                runPendingEvents();
            }
            // This relies on the enum's order: every kind from Voicemail on has a preview of its
            // first record.
            if (kind >= ItemKind::Voicemail) {
                // The record's own view beside the list (a recording's player says it has no
                // sound output here).
                list->selectRow(0);
                runPendingEvents();
                saveAs(*window, ("list_" + name + "_preview").c_str());
            }
            if (kind == ItemKind::Notes) {
                // Turning on the filter option leaves only deleted notes in the list.
                window->find<toolkit::OptionUI>(QStringLiteral("OptOnOffFilter"))->setSelected(true);
                runPendingEvents();
                saveAs(*window, "list_Notes_deleted_only");
            }
        }
    }
    // A count far longer than the demo's: the name gives way, the count stays.
    tree->setNodeText(tree->children(tree->topNodes().at(1)).at(1),
                      QStringLiteral("Messages Attachments (123456)"));
    runPendingEvents();
    saveAs(*window, "tree_long_count");
}

TEST_P(PageScreenshots, TheDialogsOfThePageFlow)
{
    // The password dialog is created without an owner at 550 by 200 and shown directly, so it can
    // be grabbed without a modal loop.
    CDecryptionWnd password(program.texts(), CDecryptionWnd::Mode::Backup);
    password.create(nullptr, 550, 200);
    password.show();
    runPendingEvents();
    saveAs(password, "dialog_backup_password");

    const std::tuple<MessageBoxKind, const char*, const char*, QSize> boxes[] = {
        {MessageBoxKind::Question, "box_try_again", "MSG0303", {550, 200}},
        {MessageBoxKind::Warning, "box_no_password", "MSG0301", {550, 200}},
        {MessageBoxKind::Information, "box_wrong_password", "MSG0302", {550, 180}},
        {MessageBoxKind::Error, "box_scan_failed", "MSG0201", {600, 200}},
        {MessageBoxKind::Question, "box_stop_scan", "MSG0508", {550, 200}},
        {MessageBoxKind::Question, "box_go_home", "MSG0510", {550, 200}},
        {MessageBoxKind::Question, "box_close_during_scan", "MSG0511", {550, 200}},
    };
    for (const auto& [kind, file, key, size] : boxes) {
        // Each box is built as showMessageBox would fill it: the kind's default title, and the
        // message with its "\n" turned into line breaks. It is shown without waiting for an
        // answer.
        CMessageBox box(program.texts(), kind,
                        QString::fromStdString(program.texts().message(CMessageBox::defaultTitleKey(kind))),
                        QString::fromStdString(withLineBreaks(program.texts().message(key))));
        box.create(nullptr, size.width(), size.height());
        box.show();
        runPendingEvents();
        saveAs(box, file);
    }
}

TEST_P(PageScreenshots, AWindowWithoutCompositingIsSquareAndOpaque)
{
    window = showMainWindow(program.texts());
    window->useCompositing(false);
    runPendingEvents();
    const QImage drawn = window->grab().toImage();
    // With compositing off, both the top-left and bottom-right corner pixels must be fully opaque.
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 255) << "no see-through corner that would show black";
    EXPECT_EQ(qAlpha(drawn.pixel(drawn.width() - 1, drawn.height() - 1)), 255);
    saveAs(*window, "main_window_without_compositing");
    window->useCompositing(true);
    runPendingEvents();
    // With compositing back on, the top-left corner is partly see-through.
    EXPECT_LT(qAlpha(window->grab().toImage().pixel(0, 0)), 255)
        << "rounded corners where the desktop composites";
}

// The real folder chooser of Recover (no test answer), with its "save HEIC as JPEG" box: shown,
// then answered the way a user would.
TEST_P(PageScreenshots, TheFolderStepOffersJpegCopiesOfHeicPhotos)
{
    toolkit::ModalTestHook::reset();
    fixtures::TempFolder chosen;
    for (const bool tick : {false, true}) {
        // The timer fires inside the chooser's modal loop; tick is captured by value for that
        // pass. An ASSERT here returns from the lambda only.
        QTimer::singleShot(50, [&, tick] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* box = dialog->findChild<QCheckBox*>();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), message("MSG0519"));
            EXPECT_FALSE(box->isChecked()) << "unticked at first";
            box->setChecked(tick);
            dialog->resize(760, 480);
            if (tick) {
                saveAs(*dialog, "dialog_recover_folder");
            }
            dialog->setDirectory(QString::fromStdString(chosen.path()));
            // Picks the temporary folder and accepts directly, as a user's OK would, so
            // chooseFolderWithOption returns.
            dialog->selectFile(QString::fromStdString(chosen.path()));
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        });
        const std::optional<toolkit::FolderChoice> choice =
            toolkit::chooseFolderWithOption(nullptr, message("MSG0509"), message("MSG0519"));
        ASSERT_TRUE(choice.has_value());
        // The returned choice carries the box as it was ticked: false on the first pass, true on
        // the second.
        EXPECT_EQ(choice->optionChecked, tick);
        EXPECT_FALSE(choice->folder.isEmpty());
    }
}

// Every test above runs once per language, English and German.
INSTANTIATE_TEST_SUITE_P(Languages, PageScreenshots, ::testing::Values("English", "German"));

} // namespace
} // namespace lumidex::app
