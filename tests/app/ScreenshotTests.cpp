// Writes screenshots of the program's windows into the build folder (screenshots/) for review:
// the main window in English and in German, each kind of message box, and the pop-up dialogs,
// each on a light desk with its drop shadow, as the user sees it.
#include "app/CMessageBox.h"
#include "app/CPopUpWnd.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/app/WindowOnDesk.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/ListHeaderUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/TreeUI.h"

#include <gtest/gtest.h>

namespace lumidex::app {
namespace {

using testing::runPendingEvents;
using testing::TestProgram;

void save(toolkit::WindowImplBase& window, const QString& name)
{
    EXPECT_TRUE(testing::saveWindowOnDesk(window, QStringLiteral(LUMIDEX_SCREENSHOT_DIR), name))
        << name.toStdString();
}

class Screenshots : public ::testing::Test
{
protected:
    void SetUp() override { program.copyShippedLanguages(); }
    TestProgram program;
};

TEST_F(Screenshots, MainWindowInEnglishAndGerman)
{
    const auto window = testing::showMainWindow(program.texts());
    save(*window, QStringLiteral("main_window.png"));
    window->find<toolkit::OptionUI>(QStringLiteral("OptIosDevice"))->setSelected(true);
    runPendingEvents();
    save(*window, QStringLiteral("main_window_device_page.png"));
    window->find<toolkit::TabLayoutUI>(QStringLiteral("TabIosDevice"))->selectItem(0);
    runPendingEvents();
    save(*window, QStringLiteral("main_window_device_support_missing.png"));
    window->find<toolkit::OptionUI>(QStringLiteral("OptBackupFile"))->setSelected(true);
    program.texts().setLanguage("German");
    window->applyTexts();
    runPendingEvents();
    save(*window, QStringLiteral("main_window_german.png"));
}

// Rows and nodes of made-up backups and counts, to see how the layouts carry them; filling
// them for real is the pages' business.
void fillForTheEye(CMainWnd& window)
{
    auto* backups = window.find<toolkit::ListUI>(QStringLiteral("BackupFileList"));
    const char* rows[][3] = {{"Anna's iPhone", "2024-05-02 18:41:07", "F2LW8HJ4JCLJ"},
                             {"Old iPhone 5", "2019-11-23 09:12:55", "DNPK3Q2WFF9R"},
                             {"Work iPhone", "2023-01-17 12:03:40", "G6TZL1V0N72Q"}};
    int index = 0;
    for (const auto& row : rows) {
        toolkit::ListRow line;
        for (const char* text : row) {
            line.cells.push_back(toolkit::ListCell {QString::fromUtf8(text), toolkit::CellStyle::Left, {}});
        }
        line.cells[0].image =
            toolkit::parseImageSpec(index == 1 ? QStringLiteral("file='Controls.png' source='48,160,96,186'")
                                               : QStringLiteral("file='Controls.png' source='0,160,48,186'"));
        backups->addRow(line);
        ++index;
    }
    backups->selectRow(0);

    auto* tree = window.find<toolkit::TreeUI>(QStringLiteral("NodeTree"));
    const std::pair<const char*, std::vector<std::pair<const char*, int>>> groups[] = {
        {"Photos & Videos",
         {{"Camera Roll (412)", 1},
          {"Photo Stream (37)", 19},
          {"App Photos (0)", 37},
          {"App Videos (3)", 55}}},
        {"Messages & Call logs",
         {{"Messages (58)", 73},
          {"Messages Attachments (96)", 91},
          {"Contacts (214)", 109},
          {"Call History (120)", 127},
          {"Notes (12)", 145},
          {"WhatsApp (9)", 163}}},
    };
    for (const auto& [group, categories] : groups) {
        toolkit::TreeNode* parent =
            tree->addNode(nullptr, QString::fromUtf8(group), QStringLiteral("TreeNodeText"));
        for (const auto& [category, left] : categories) {
            tree->addNode(
                parent, QString::fromUtf8(category), QStringLiteral("TreeNodeType"),
                toolkit::parseImageSpec(
                    QStringLiteral("file='Controls.png' source='%1,410,%2,428'").arg(left).arg(left + 18)));
        }
        tree->setExpanded(parent, true);
    }
    auto* items = window.find<toolkit::ListUI>(QStringLiteral("DataList"));
    const char* columns[] = {"File Name", "File Size"};
    items->column(1)->setColumn(QString::fromLatin1(columns[0]), 200, true);
    items->column(2)->setColumn(QString::fromLatin1(columns[1]), 0, true);
    for (int column = 3; column <= 6; ++column) {
        items->column(column)->setColumn(QString(), 0, false);
    }
    for (int photo = 0; photo < 8; ++photo) {
        toolkit::ListRow line;
        line.cells = {
            toolkit::ListCell {},
            toolkit::ListCell {QStringLiteral("IMG_%1.JPG").arg(398 + photo), toolkit::CellStyle::Left, {}},
            toolkit::ListCell {QStringLiteral("%1.%2 MB").arg(1 + photo % 3).arg(17 * photo % 100),
                               toolkit::CellStyle::Plain,
                               {}}};
        line.cells[1].image =
            toolkit::parseImageSpec(QStringLiteral("file='Controls.png' source='29,465,47,483'"));
        line.check = photo % 3 == 0 ? toolkit::CheckState::Unchecked : toolkit::CheckState::Checked;
        items->addRow(line);
    }
}

TEST_F(Screenshots, TheLayoutsOfTheBackupListAndTheScanPage)
{
    const auto window = testing::showMainWindow(program.texts());
    fillForTheEye(*window);
    runPendingEvents();
    save(*window, QStringLiteral("layout_backup_list.png"));
    window->find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))->selectItem(1);
    runPendingEvents();
    save(*window, QStringLiteral("layout_scan_page_scanning.png"));
    for (const char* shown :
         {"ReocveryToolBar", "DataListLayout", "DataListToolBar", "SwitchLayout", "PreviewLayout"}) {
        window->findControl(QString::fromLatin1(shown))->setVisible(true);
    }
    for (const char* hidden : {"ScanToolBar", "iPhoneInfoLayout"}) {
        window->findControl(QString::fromLatin1(hidden))->setVisible(false);
    }
    runPendingEvents();
    save(*window, QStringLiteral("layout_scan_page_results.png"));
}

TEST_F(Screenshots, EachKindOfMessageBox)
{
    struct Box
    {
        MessageBoxKind kind;
        const char* file;
        const char* message;
        QSize size;
    };
    const Box boxes[] = {
        {MessageBoxKind::Error, "message_box_error.png", "MSG0201", {600, 200}},
        {MessageBoxKind::Confirm, "message_box_confirm.png", "MSG1103", {550, 200}},
        {MessageBoxKind::Information, "message_box_information.png", "MSG0302", {550, 180}},
        {MessageBoxKind::Warning, "message_box_warning.png", "MSG0301", {550, 200}},
        {MessageBoxKind::Question, "message_box_question.png", "MSG0511", {550, 200}},
    };
    for (const Box& box : boxes) {
        const QString title =
            QString::fromStdString(program.texts().message(CMessageBox::defaultTitleKey(box.kind)));
        QString text = QString::fromStdString(program.texts().message(box.message));
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        CMessageBox window(program.texts(), box.kind, title, text);
        window.create(nullptr, box.size.width(), box.size.height());
        window.show();
        runPendingEvents();
        save(window, QString::fromLatin1(box.file));
    }
}

TEST_F(Screenshots, ThePopUpDialogs)
{
    const std::pair<const char*, const char*> dialogs[] = {
        {"xml\\DecryptionWnd.xml", "dialog_password.png"},
        {"xml\\PreviewProcessWnd.xml", "dialog_preview_progress.png"},
        {"xml\\RecoverProcessWnd.xml", "dialog_recover.png"},
        {"xml\\PrintWnd.xml", "dialog_print.png"},
    };
    for (const auto& [layout, file] : dialogs) {
        CPopUpWnd dialog(program.texts(), QString::fromLatin1(layout));
        dialog.create(nullptr, 0, 0);
        dialog.show();
        runPendingEvents();
        save(dialog, QString::fromLatin1(file));
    }
}

} // namespace
} // namespace lumidex::app
