// Writes screenshots of the program's windows into the build folder (screenshots/) for review:
// the main window in English and in German, each kind of message box, and the pop-up dialogs,
// each on a light desk with its drop shadow, as the user sees it.
#include "app/CMessageBox.h"
#include "app/CPopUpWnd.h"
#include "tests/app/ShellTestSupport.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/CWndShadow.h"
#include "toolkit/ContainerUI.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

namespace lumidex::app {
namespace {

using testing::runPendingEvents;
using testing::TestProgram;

QImage onDesk(toolkit::WindowImplBase& window)
{
    toolkit::CWndShadow shadow;
    shadow.setSize(4);
    shadow.setDarkness(120);
    shadow.setColor(QColor(45, 45, 45));
    const int margin = 24;
    QImage canvas(window.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor(0xE9, 0xEC, 0xF1));
    QPainter painter(&canvas);
    painter.drawImage(QPoint(margin - 4, margin - 4),
                      shadow.render(window.size(), window.frameSpec().cornerRadius));
    painter.drawPixmap(QPoint(margin, margin), window.grab());
    return canvas;
}

void save(toolkit::WindowImplBase& window, const QString& name)
{
    const QString folder = QStringLiteral(LUMIDEX_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(onDesk(window).save(folder + QLatin1Char('/') + name)) << name.toStdString();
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
