// The main window's own behaviour: the option cards of the home page, the title-bar buttons,
// the assist menu's items, and the drop shadow's settings.
#include "app/LocalFileOpener.h"
#include "tests/app/ShellTestSupport.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ContainerUI.h"

#include <gtest/gtest.h>

namespace lumidex::app {
namespace {

using testing::runPendingEvents;
using testing::showMainWindow;
using testing::TestProgram;

class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program.copyShippedLanguages();
        // The window reports the links it would open into openedUrls, so a test can check that
        // nothing was opened.
        window = showMainWindow(program.texts(), &openedUrls);
    }

    // Fails the test when no button has that name, and runs the pending events after the click so
    // the window can react before the caller checks it.
    void click(const char* name)
    {
        auto* button = window->find<toolkit::ButtonUI>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        button->performClick();
        runPendingEvents();
    }

    QColor colourOf(const char* name) const
    {
        return window->findControl(QString::fromLatin1(name))->textColor();
    }

    TestProgram program;
    std::vector<QString> openedUrls;
    std::unique_ptr<CMainWnd> window;
};

TEST_F(MainWindow, TheOptionCardsChooseTheTabPageAndColourTheirTexts)
{
    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor black(0x00, 0x00, 0x00);
    auto* pages = window->find<toolkit::TabLayoutUI>(QStringLiteral("TabPage"));
    // The window starts on page 1, which is the backup-file card's page.
    EXPECT_EQ(pages->currentIndex(), 1);

    // The chosen card's texts turn white and the other card's texts turn black; choosing the other
    // card swaps the colours.
    click("OptIosDevice");
    EXPECT_EQ(pages->currentIndex(), 0);
    for (const char* text : {"TxtIosDevice1", "TxtIosDevice2"}) {
        EXPECT_EQ(colourOf(text), white) << text;
    }
    for (const char* text : {"TxtBackupFile1", "TxtBackupFile2"}) {
        EXPECT_EQ(colourOf(text), black) << text;
    }

    click("OptBackupFile");
    EXPECT_EQ(pages->currentIndex(), 1);
    for (const char* text : {"TxtIosDevice1", "TxtIosDevice2"}) {
        EXPECT_EQ(colourOf(text), black) << text;
    }
    for (const char* text : {"TxtBackupFile1", "TxtBackupFile2"}) {
        EXPECT_EQ(colourOf(text), white) << text;
    }
}

TEST_F(MainWindow, TheTitleButtonsMaximiseRestoreMinimiseAndClose)
{
    const auto shown = [this](const char* name) {
        return window->findControl(QString::fromLatin1(name))->isVisible();
    };
    // The maximise and restore buttons swap visibility with the window state, so only one of them
    // is shown at a time.
    click("maxbtn");
    EXPECT_TRUE(window->isMaximized());
    EXPECT_FALSE(shown("maxbtn"));
    EXPECT_TRUE(shown("restorebtn"));
    click("restorebtn");
    EXPECT_FALSE(window->isMaximized());
    EXPECT_TRUE(shown("maxbtn"));
    EXPECT_FALSE(shown("restorebtn"));
    click("minbtn");
    EXPECT_TRUE(window->isMinimized());
    // A window that was minimised from its normal state comes back normal.
    window->bringForward();
    runPendingEvents();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_FALSE(window->isMaximized());
    // A maximised window that was minimised comes back maximised.
    click("maxbtn");
    click("minbtn");
    window->bringForward();
    runPendingEvents();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isMaximized());
    EXPECT_TRUE(shown("restorebtn"));
    // Closing hides the window and leaves 2 as its result; the menu's exit item gives 1, so the
    // two ways of closing can be told apart.
    click("closebtn");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), 2);
}

TEST_F(MainWindow, TheAssistMenuOpensBelowItsButtonWithTheLanguageTexts)
{
    click("BtnAssist");
    AssistMenu* menu = window->assistMenu();
    ASSERT_NE(menu, nullptr);
    const QWidget& button = window->findControl(QStringLiteral("BtnAssist"))->widget();
    // Just below the button; the menu moves left where the screen ends.
    const QPoint corner = button.mapToGlobal(button.rect().bottomLeft() + QPoint(0, 1));
    // The menu's top is one pixel below the button's bottom-left corner. Its left edge may lie
    // further left, but never to the right of the corner.
    EXPECT_EQ(menu->menu().menu().pos().y(), corner.y());
    EXPECT_LE(menu->menu().menu().pos().x(), corner.x());
    EXPECT_FALSE(menu->menu().isItemVisible(QStringLiteral("item_faq")));
    EXPECT_TRUE(menu->menu().isItemVisible(QStringLiteral("item_language")));
    // The window uses the English texts here, so each item must show its entry from the shipped
    // English MenuWnd section.
    for (const auto& [item, text] : testing::shippedSection("Languages/English.ini", "MenuWnd")) {
        EXPECT_EQ(menu->menu().itemText(QString::fromStdString(item)), QString::fromStdString(text)) << item;
    }
    // The menu is hidden so that no popup outlives the test.
    menu->menu().menu().hide();
}

TEST_F(MainWindow, TheAssistMenuItemsMeanTheirActionsAndExitEndsTheProgram)
{
    click("BtnAssist");
    AssistMenu* menu = window->assistMenu();
    ASSERT_NE(menu, nullptr);
    // Help and FAQ both open the user guide, and a name that is not a menu item maps to no action.
    const std::pair<const char*, AssistMenu::Action> items[] = {
        {"item_help", AssistMenu::Action::OpenUserGuide}, {"item_faq", AssistMenu::Action::OpenUserGuide},
        {"item_about", AssistMenu::Action::OpenAbout},    {"item_support", AssistMenu::Action::OpenSupport},
        {"item_exit", AssistMenu::Action::Exit},          {"Klingon", AssistMenu::Action::None},
    };
    for (const auto& [item, action] : items) {
        EXPECT_EQ(menu->choiceOf(QString::fromLatin1(item)).action, action) << item;
    }
    // The hidden FAQ item does nothing.
    std::vector<QString> openedFiles;
    // The hook records every local file the window tries to open, so the trigger below can be
    // checked for opening nothing.
    const LocalFileOpenerHook opener([&openedFiles](const QString& path) {
        openedFiles.push_back(path);
        return true;
    });
    menu->menu().trigger(QStringLiteral("item_faq"));
    runPendingEvents();
    EXPECT_TRUE(openedFiles.empty());
    EXPECT_TRUE(openedUrls.empty());

    EXPECT_TRUE(window->isVisible());
    menu->menu().trigger(QStringLiteral("item_exit"));
    runPendingEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), 1);
}

TEST_F(MainWindow, WithoutLanguagesToOfferTheLanguageItemIsHidden)
{
    // A program whose config names only a default language, with no language files copied, has no
    // other language to offer.
    TestProgram bare;
    bare.writeConfig("[DefaultLanguage]\nDefault=English\n");
    const auto lonely = showMainWindow(bare.texts());
    lonely->find<toolkit::ButtonUI>(QStringLiteral("BtnAssist"))->performClick();
    ASSERT_NE(lonely->assistMenu(), nullptr);
    EXPECT_FALSE(lonely->assistMenu()->menu().isItemVisible(QStringLiteral("item_language")));
    lonely->assistMenu()->menu().menu().hide();
}

TEST_F(MainWindow, TheShadowHasTheMainWindowsSettings)
{
    const toolkit::CWndShadow& shadow = window->shadow();
    // A shadow of size 4 with no offset extends the frame by 4 pixels on every side, which the
    // geometry check expects.
    EXPECT_EQ(shadow.size(), 4);
    EXPECT_EQ(shadow.offset(), QPoint(0, 0));
    EXPECT_EQ(shadow.darkness(), 120);
    EXPECT_EQ(shadow.sharpness(), 5);
    EXPECT_EQ(shadow.color(), QColor(45, 45, 45));
    EXPECT_EQ(shadow.geometry(), window->frameGeometry().adjusted(-4, -4, 4, 4));
}

} // namespace
} // namespace lumidex::app
