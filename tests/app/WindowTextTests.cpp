// The main window's texts: the layout's own texts wherever the language file has no key, the
// language file's text for every control it names, message texts in their places, what a
// missing or damaged language file leaves, and a language change from the assist menu.
#include "tests/app/ShellTestSupport.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/ModalTestHook.h"

#include <QAction>
#include <gtest/gtest.h>

namespace lumidex::app {
namespace {

using testing::runPendingEvents;
using testing::showMainWindow;
using testing::TestProgram;
using testing::textOf;

// Makes English both the default and a listed language, so the texts are read from the English
// file that each test writes with writeLanguage.
const std::string englishConfig = "[DefaultLanguage]\nDefault=English\n[Languages]\nEnglish=English\n";

// One row of layoutTexts: the language section and key that can replace a control's text, and the
// text the layout gives that control when nothing replaces it.
struct LayoutText
{
    const char* section;
    const char* control;
    const char* text;
};

// The texts the main window's layouts give their controls, by the language section that can
// override them. Trailing blanks are part of the texts.
const LayoutText layoutTexts[] = {
    {"MainWnd", "TxtIosDevice1", "Recover from iOS Device"},
    {"MainWnd", "TxtIosDevice2", "Scan iOS device to find recently deleted data."},
    {"MainWnd", "TxtBackupFile1", "Recover from iTunes backup file"},
    {"MainWnd", "TxtBackupFile2",
     "Scan iTunes backup file if failed to recover from iOS device directly, or lost iOS device."},
    {"PageIosDevice", "LblDesc1", "usbmuxd, the service that connects iOS devices over USB, is not running."},
    {"PageIosDevice", "LblDesc2",
     "1. Install usbmuxd and libimobiledevice-utils (sudo apt install usbmuxd libimobiledevice-utils). "
     "usbmuxd starts by itself when a device is plugged in; without udev, start it as root with "
     "usbmuxd -f."},
    {"PageIosDevice", "BtnAppleUrl", "{u}{c #3C98F3}How to connect an iPhone on Linux (user guide){/c}{/u}"},
    {"PageIosDevice", "LblDesc3",
     "2. Connect the device by USB, unlock it, tap Trust when it asks \"Trust This Computer?\" and enter its "
     "passcode. Then click Retry."},
    {"PageIosDevice", "BtnItunesRetry", "Retry"},
    {"PageIosDevice", "LblDesc4", "Please connect your iOS device to PC"},
    {"PageIosDevice", "TxtDesc1",
     "{f 10}Your iOS device is now connected, please click the Start Scan button to begin scanning to "
     "recover deleted {c #3C98F3}text messages, contacts{/c} etc...{/f}"},
    {"PageIosDevice", "IphoneInfo", "(Iphone)"},
    {"PageIosDevice", "BtnDeviceScan", "Start Scan"},
    {"PageItunesBackup", "ItunesBackupDesc1",
     "Select an iTunes backup file of your iOS device below to scan."},
    {"PageItunesBackup", "BackupListHeader1", "Name"},
    {"PageItunesBackup", "BackupListHeader2", "Last Backup Date"},
    {"PageItunesBackup", "BackupListHeader3", "Serial Number"},
    {"PageItunesBackup", "ItunesBackupDesc2",
     "If your iOS device is not listed here, it's probably because your iOS device has not been synchronized "
     "with iTunes."},
    {"PageItunesBackup", "ItunesBackupDesc3",
     "Select the iTunes backup file from other folder to recover your data."},
    {"PageItunesBackup", "BtnSelDir", "Select"},
    {"PageItunesBackup", "BtnScan", "Start Scan"},
    {"PageScan", "LblWaitDesc", "Please wait ..."},
    {"PageScan", "LblPercent", "0%"},
    {"PageScan", "BtnScanStop", "Stop"},
    {"PageScan", "PageScanDesc1", "1. Select a file type on the left to preview lost data."},
    {"PageScan", "PageScanDesc2", "2. Recovery success varies with loss circumstances and device condition."},
    {"PageScan", "PageScanDesc3", "Files that were not found may have been overwritten."},
    {"PageScan", "PageScanDesc4", "Only show deleted items"},
    {"PageScan", "BtnPrint", "Print"},
    {"PageScan", "LblFilterCount", "Files Filtered: 0 item(s)"},
    {"PageScan", "BtnHome", "Home"},
    {"PageScan", "BtnRecovery", "Recover"},
};

// Controls whose text comes from a message, whatever the layout says.
const std::pair<const char*, const char*> messageTexts[] = {{"LblProductName", "MSG1209"},
                                                            {"LblScanType", "MSG0501"},
                                                            {"LblRemark", "MSG0502"},
                                                            {"BtnScanPause", "MSG0507"}};

// Holds only a [Messages] section, so no control of layoutTexts gets a key from it. It gives the
// four message-driven controls their texts and the statistics line its MSG0514 format, which the
// tests expect to read '0 MB in 0 of 0 MB in 0' before any scan.
const char* messages = "[Messages]\n"
                       "MSG1209=Product (test)\nMSG0501=Scan type (test)\nMSG0502=Remark (test)\n"
                       "MSG0507=Pause (test)\nMSG0514=%s in %d of %s in %d\n";

// Gives each test its own TestProgram. TearDown resets ModalTestHook after every test, whatever
// that test left in it.
class MainWindowTexts : public ::testing::Test
{
protected:
    void TearDown() override { toolkit::ModalTestHook::reset(); }
    TestProgram program;
};

// With no section besides [Messages], every control keeps its layout text. The four message
// controls and the statistics line take their texts from the messages.
TEST_F(MainWindowTexts, TheLayoutsTextStaysWhereTheLanguageFileHasNoKey)
{
    program.writeConfig(englishConfig);
    program.writeLanguage("English", messages);
    const auto window = showMainWindow(program.texts());
    for (const LayoutText& expected : layoutTexts) {
        EXPECT_EQ(textOf(*window, expected.control), QString::fromUtf8(expected.text)) << expected.control;
    }
    EXPECT_EQ(textOf(*window, "LblProductName"), QStringLiteral("Product (test)"));
    EXPECT_EQ(textOf(*window, "LblScanType"), QStringLiteral("Scan type (test)"));
    EXPECT_EQ(textOf(*window, "LblRemark"), QStringLiteral("Remark (test)"));
    EXPECT_EQ(textOf(*window, "BtnScanPause"), QStringLiteral("Pause (test)"));
    EXPECT_EQ(textOf(*window, "LblStatistics"), QStringLiteral("0 MB in 0 of 0 MB in 0"));
}

// Writes one header for each run of equal sections in layoutTexts, then one red-marked line per
// control. Because the table is grouped by section, each header is written once. Every control
// must then show exactly that raw markup string.
TEST_F(MainWindowTexts, EveryKeyOfTheWindowsSectionsSetsTheTextOfItsControl)
{
    std::string language = messages;
    std::string section;
    for (const LayoutText& entry : layoutTexts) {
        if (section != entry.section) {
            section = entry.section;
            language += "[" + section + "]\n";
        }
        // For TxtIosDevice1 the line is 'TxtIosDevice1={c #FF0000}TxtIosDevice1 from the
        // file{/c}'.
        language += std::string(entry.control) + "={c #FF0000}" + entry.control + " from the file{/c}\n";
    }
    // A key that names no control, and the statistics line, which is a format, change nothing.
    language += "[PageScan]\nNoSuchControl=nothing\nLblStatistics=not a format\n";
    program.writeConfig(englishConfig);
    program.writeLanguage("English", language);
    const auto window = showMainWindow(program.texts());
    for (const LayoutText& entry : layoutTexts) {
        EXPECT_EQ(textOf(*window, entry.control),
                  QStringLiteral("{c #FF0000}%1 from the file{/c}").arg(QString::fromLatin1(entry.control)));
    }
    EXPECT_EQ(textOf(*window, "LblStatistics"), QStringLiteral("0 MB in 0 of 0 MB in 0"));
}

// The default language is German and no German file exists. The diagnostics must name German.ini,
// the layout texts stay, and every message-driven control, including the statistics line, is
// empty.
TEST_F(MainWindowTexts, WithoutALanguageFileLayoutTextsStayAndEveryMessageIsEmpty)
{
    program.writeConfig("[DefaultLanguage]\nDefault=German\n");
    const auto window = showMainWindow(program.texts());
    EXPECT_NE(program.diagnostics().find("German.ini"), std::string::npos) << program.diagnostics();
    for (const LayoutText& expected : layoutTexts) {
        EXPECT_EQ(textOf(*window, expected.control), QString::fromUtf8(expected.text)) << expected.control;
    }
    for (const auto& [control, key] : messageTexts) {
        EXPECT_EQ(textOf(*window, control), QString()) << control << " takes " << key;
    }
    EXPECT_EQ(textOf(*window, "LblStatistics"), QString());
}

// Each case gets its own TestProgram folder, so files written for one case never reach another.
// Every case must leave some diagnostic, the layout text of TxtIosDevice1 and an empty
// LblProductName.
TEST_F(MainWindowTexts, DamagedSettingsFilesLeaveTheLayoutTexts)
{
    using namespace std::string_literals;
    struct Case
    {
        const char* name;
        // nullopt writes no config.ini at all, which is not the same as an empty string, which
        // writes an empty file.
        std::optional<std::string> config;
        std::string language;
    };
    // The s suffix keeps the embedded NUL bytes in the std::string; a plain literal would end at
    // the first NUL. The second case's language line has a key with no '='.
    const Case cases[] = {
        {"no config.ini, an empty language file", std::nullopt, ""},
        {"an empty config.ini", "", "[MainWnd]\nTxtIosDevice1"},
        {"a config.ini cut in its header", "[DefaultLang", "\xFF\xFE[\0M\0"s},
        {"a language file of NUL bytes", englishConfig, std::string(8, '\0')},
    };
    for (const Case& damaged : cases) {
        TestProgram folder;
        if (damaged.config) {
            folder.writeConfig(*damaged.config);
        }
        folder.writeLanguage("English", damaged.language);
        const auto window = showMainWindow(folder.texts());
        EXPECT_FALSE(folder.diagnostics().empty()) << damaged.name;
        EXPECT_EQ(textOf(*window, "TxtIosDevice1"), QStringLiteral("Recover from iOS Device"))
            << damaged.name;
        EXPECT_EQ(textOf(*window, "LblProductName"), QString()) << damaged.name;
    }
}

// The first TxtIosDevice1 wins over the second one in the same section and over the third one in
// the repeated [MainWnd]. A key found only in the repeated section, TxtBackupFile1, still applies.
TEST_F(MainWindowTexts, TheFirstOccurrenceOfAKeyWins)
{
    program.writeConfig(englishConfig);
    program.writeLanguage("English",
                          "[MainWnd]\nTxtIosDevice1=First\nTxtIosDevice1=Second\n"
                          "[Messages]\nMSG1209=Lumidex\n"
                          "[MainWnd]\nTxtIosDevice1=Third\nTxtBackupFile1=Later section\n");
    const auto window = showMainWindow(program.texts());
    EXPECT_EQ(textOf(*window, "TxtIosDevice1"), QStringLiteral("First"));
    EXPECT_EQ(textOf(*window, "TxtBackupFile1"), QStringLiteral("Later section"));
}

// Disables both buttons and gives them stale texts before calling applyTexts. Their texts must
// then come back from the shipped English file, while their disabled state stays untouched.
TEST_F(MainWindowTexts, DisabledPageControlsTakeTheirTextsAndStayDisabled)
{
    program.copyShippedLanguages();
    const auto window = showMainWindow(program.texts());
    toolkit::Control* scan = window->findControl(QStringLiteral("BtnScan"));
    toolkit::Control* stop = window->findControl(QStringLiteral("BtnScanStop"));
    ASSERT_TRUE(scan && stop);
    scan->setEnabled(false);
    stop->setEnabled(false);
    scan->setText(QStringLiteral("stale"));
    stop->setText(QStringLiteral("stale"));
    window->applyTexts();
    EXPECT_EQ(scan->text(), QStringLiteral("Start Scan"));
    EXPECT_EQ(stop->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(scan->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
}

// Every text of a language, as the window should show it after switching to that language.
void expectLanguageShown(const CMainWnd& window, const std::string& file)
{
    // Compares every key of the four window sections in the shipped file with the text of its
    // control. Keys for the tree, columns and switch are skipped because they name no control.
    for (const char* section : {"MainWnd", "PageIosDevice", "PageItunesBackup", "PageScan"}) {
        for (const auto& [control, text] : testing::shippedSection(file, section)) {
            // The scan page names its tree, titles its list and labels its switch from these.
            const bool namesNoControl =
                control.starts_with("Tree") || control.starts_with("Column") || control.starts_with("Switch");
            if (!namesNoControl) {
                EXPECT_EQ(textOf(window, control), QString::fromStdString(text)) << file << " " << control;
            }
        }
    }
    // operator[] gives an empty string for a message the file lacks, so a missing message is
    // expected to show as an empty text.
    std::map<std::string, std::string> messages;
    for (const auto& [key, text] : testing::shippedSection(file, "Messages")) {
        messages[key] = text;
    }
    for (const auto& [control, key] : messageTexts) {
        EXPECT_EQ(textOf(window, control), QString::fromStdString(messages[key])) << file << " " << control;
    }
}

// Checks that English is ticked and that German's item shows 'Deutsch', then triggers German. The
// texts, the current language and the saved config are then read again.
TEST_F(MainWindowTexts, ALanguageChosenInTheAssistMenuReplacesEveryText)
{
    program.copyShippedLanguages();
    const auto window = showMainWindow(program.texts());
    expectLanguageShown(*window, "Languages/English.ini");

    window->find<toolkit::ButtonUI>(QStringLiteral("BtnAssist"))->performClick();
    AssistMenu* menu = window->assistMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->menu().isItemChecked(QStringLiteral("English")));
    EXPECT_FALSE(menu->menu().isItemChecked(QStringLiteral("German")));
    EXPECT_EQ(menu->menu().itemText(QStringLiteral("German")), QStringLiteral("Deutsch"));
    menu->menu().trigger(QStringLiteral("German"));
    // Runs queued events so the language chosen from the menu has taken effect before any text is
    // compared.
    runPendingEvents();

    expectLanguageShown(*window, "Languages/German.ini");
    EXPECT_EQ(program.texts().currentLanguage(), "German");
    // The chosen language is also written to config.ini as the new default.
    EXPECT_NE(fixtures::readFile(program / "config.ini").find("Default=German"), std::string::npos);
    // The menu speaks the new language the next time it opens.
    window->find<toolkit::ButtonUI>(QStringLiteral("BtnAssist"))->performClick();
    EXPECT_EQ(menu->menu().itemText(QStringLiteral("item_exit")), QStringLiteral("Beenden"));
    EXPECT_TRUE(menu->menu().isItemChecked(QStringLiteral("German")));
    // Hides the popup opened by the second click so it does not stay open past the test.
    menu->menu().menu().hide();
}

} // namespace
} // namespace lumidex::app
