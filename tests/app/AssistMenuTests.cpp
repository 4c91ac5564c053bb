// The assist menu's Help, Support and About: Help and Support open the pages of the user guide
// that ships beside the program, in the window's language; when no browser can be started a box
// says where the page is; About shows the build's version and the libraries with their
// licences. Nothing of them goes to a web address.
#include "app/AboutBox.h"
#include "app/LocalFileOpener.h"
#include "platform/Paths.h"
#include "tests/app/ShellTestSupport.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ModalTestHook.h"

#include <gtest/gtest.h>

namespace lumidex::app {
namespace {

using testing::runPendingEvents;
using testing::showMainWindow;
using testing::TestProgram;
using toolkit::ModalTestHook;

const QString informationBox = QStringLiteral("xml\\MessageBox_Information.xml");

class AssistMenuItems : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModalTestHook::reset();
        program.copyShippedLanguages();
    }
    void TearDown() override
    {
        window.reset();
        ModalTestHook::reset();
    }

    void showIn(const char* language)
    {
        ASSERT_EQ(program.texts().setLanguage(language), 0);
        window = showMainWindow(program.texts(), &openedUrls);
    }

    // Chooses `item` of the assist menu as a click on it would.
    void choose(const char* item)
    {
        window->find<toolkit::ButtonUI>(QStringLiteral("BtnAssist"))->performClick();
        AssistMenu* menu = window->assistMenu();
        ASSERT_NE(menu, nullptr);
        menu->menu().trigger(QString::fromLatin1(item));
        menu->menu().menu().hide();
        runPendingEvents();
    }

    static QString guidePage(const char* relative)
    {
        return QString::fromStdString(platform::programFolder() + "help/" + relative);
    }

    QString message(const char* key) { return QString::fromStdString(program.texts().message(key)); }

    TestProgram program;
    std::vector<QString> openedUrls;
    std::unique_ptr<CMainWnd> window;
    std::vector<QString> openedFiles;
    bool browserStarts = true;
    LocalFileOpenerHook opener {[this](const QString& path) {
        openedFiles.push_back(path);
        return browserStarts;
    }};
};

TEST_F(AssistMenuItems, HelpAndSupportOpenTheGuideInTheWindowsLanguage)
{
    const struct
    {
        const char* language;
        const char* item;
        const char* page;
    } cases[] = {
        {"English", "item_help", "en/index.html"},
        {"English", "item_support", "en/troubleshooting.html"},
        {"German", "item_help", "de/index.html"},
        {"German", "item_support", "de/troubleshooting.html"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string(each.language) + " " + each.item);
        showIn(each.language);
        openedFiles.clear();
        // A box that should not come would take this answer instead of holding the test.
        ModalTestHook::setNextAnswer(1);
        choose(each.item);
        EXPECT_EQ(openedFiles, std::vector<QString> {guidePage(each.page)});
        EXPECT_EQ(ModalTestHook::pendingAnswers(), 1) << "a box was shown";
        ModalTestHook::reset();
    }
    EXPECT_TRUE(openedUrls.empty());
}

TEST_F(AssistMenuItems, WithoutABrowserABoxSaysWhereTheGuideIs)
{
    browserStarts = false;
    for (const char* language : {"English", "German"}) {
        SCOPED_TRACE(language);
        showIn(language);
        ModalTestHook::reset();
        ModalTestHook::setNextAnswer(1);
        choose("item_support");
        ASSERT_EQ(ModalTestHook::records().size(), 1u);
        const ModalTestHook::Record& box = ModalTestHook::records().front();
        EXPECT_EQ(box.layout, informationBox);
        EXPECT_EQ(box.texts.at(QStringLiteral("title")), message("MSG0403"));
        const QString text = box.texts.at(QStringLiteral("message"));
        const QString page = guidePage(language == std::string("German") ? "de/troubleshooting.html"
                                                                         : "en/troubleshooting.html");
        EXPECT_TRUE(text.contains(page)) << text.toStdString();
        EXPECT_TRUE(text.startsWith(message("MSG1300").section(QStringLiteral("\\n"), 0, 0)))
            << text.toStdString();
    }
}

TEST_F(AssistMenuItems, AboutAndTheHomePageShowTheVersionAndAboutTheLicenceAndTheLibrariesWithTheirs)
{
    EXPECT_STREQ(programVersion(), LUMIDEX_PROJECT_VERSION);
    const char* libraries[] = {"Qt 6",       "SQLite",     "OpenSSL",       "libplist", "libimobiledevice",
                               "libusbmuxd", "libheif",    "libjpeg-turbo", "libmpv",   "libzip",
                               "zlib",       "libdeflate", "nlohmann-json"};
    const struct
    {
        const char* language;
        const char* title;
        const char* version;
        const char* publicDomain;
        const char* ownLicence;
    } cases[] = {
        {"English", "About Lumidex", "version " LUMIDEX_PROJECT_VERSION, "SQLite 3: public domain",
         "GNU General Public License, version 3 or"},
        {"German", "Über Lumidex", "Version " LUMIDEX_PROJECT_VERSION, "SQLite 3: gemeinfrei",
         "GNU General Public License, Version 3 oder"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.language);
        showIn(each.language);
        // The line under the home page's cards shows the same version.
        EXPECT_EQ(testing::textOf(*window, "LblVersion"), QStringLiteral("Version " LUMIDEX_PROJECT_VERSION));
        ModalTestHook::reset();
        ModalTestHook::setNextAnswer(1);
        choose("item_about");
        ASSERT_EQ(ModalTestHook::records().size(), 1u);
        const ModalTestHook::Record& box = ModalTestHook::records().front();
        EXPECT_EQ(box.layout, informationBox);
        EXPECT_EQ(box.texts.at(QStringLiteral("title")), QString::fromUtf8(each.title));
        const QString text = box.texts.at(QStringLiteral("message"));
        EXPECT_TRUE(text.contains(QString::fromUtf8(each.version))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(each.publicDomain))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(each.ownLicence))) << text.toStdString();
        for (const char* library : libraries) {
            EXPECT_TRUE(text.contains(QString::fromLatin1(library))) << library;
        }
        EXPECT_FALSE(text.contains(QStringLiteral("\\n"))) << "every line break is one";
        EXPECT_FALSE(text.contains(QStringLiteral("%s")));
    }
    EXPECT_TRUE(openedFiles.empty());
    EXPECT_TRUE(openedUrls.empty());
}

} // namespace
} // namespace lumidex::app
