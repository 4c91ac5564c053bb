// Screenshots of the assist menu's boxes for review, in English and in German: About, and the
// box that says where the user guide is when no browser can be started. They are taken of the
// boxes the menu really shows, at their own size, into the build folder (screenshots/).
#include "app/LocalFileOpener.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/app/WindowOnDesk.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ModalTestHook.h"

#include <gtest/gtest.h>

namespace lumidex::app {
namespace {

using testing::runPendingEvents;
using testing::TestProgram;
using toolkit::ModalTestHook;

class AssistScreenshots : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        ModalTestHook::reset();
        program.copyShippedLanguages();
        ASSERT_EQ(program.texts().setLanguage(GetParam()), 0);
        window = testing::showMainWindow(program.texts());
    }
    void TearDown() override
    {
        window.reset();
        ModalTestHook::reset();
    }

    // Chooses `item` of the assist menu and saves the box it shows as `name`.
    void saveBoxOf(const char* item, const char* name)
    {
        const QString file = QStringLiteral("%1_%2.png")
                                 .arg(QString::fromLatin1(name), QString::fromLatin1(GetParam()).toLower());
        ModalTestHook::setNextAnswer([file](toolkit::WindowImplBase& box) {
            EXPECT_TRUE(testing::saveWindowOnDesk(box, QStringLiteral(LUMIDEX_SCREENSHOT_DIR), file))
                << file.toStdString();
            box.requestClose(1);
        });
        window->find<toolkit::ButtonUI>(QStringLiteral("BtnAssist"))->performClick();
        window->assistMenu()->menu().trigger(QString::fromLatin1(item));
        window->assistMenu()->menu().menu().hide();
        runPendingEvents();
        EXPECT_EQ(ModalTestHook::records().size(), 1u) << name;
        ModalTestHook::reset();
    }

    TestProgram program;
    std::unique_ptr<CMainWnd> window;
};

TEST_P(AssistScreenshots, TheAboutBox)
{
    saveBoxOf("item_about", "box_about");
}

TEST_P(AssistScreenshots, TheBoxThatSaysWhereTheGuideIs)
{
    const LocalFileOpenerHook noBrowser([](const QString&) { return false; });
    saveBoxOf("item_help", "box_guide_not_opened");
}

INSTANTIATE_TEST_SUITE_P(Languages, AssistScreenshots, ::testing::Values("English", "German"));

} // namespace
} // namespace lumidex::app
