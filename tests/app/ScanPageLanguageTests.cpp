// The scan page in German: with each category listed (and a record of it previewed), no text on
// view, and no word of a list cell, is one of the English file's texts that German says
// otherwise; Qt's own dialogs follow the language; the tree and the list
// columns carry the German file's names; a change of language reaches a scan page that is open.
#include "app/CPreviewVrtWnd.h"
#include "app/CScanVrtWnd.h"
#include "app/QtTranslation.h"
#include "tests/app/PageFlowSupport.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ListHeaderUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/ModalTestHook.h"
#include "toolkit/TreeUI.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace lumidex::app {
namespace {

using namespace testing;

// The texts of English.ini whose German counterpart is another text: seen in the German window,
// they are English left over.
std::set<QString> englishOnlyTexts()
{
    std::set<QString> texts;
    // The loop variable is a std::string built from each literal, because shippedSection takes the
    // section by that name.
    for (const std::string section : {"Messages", "MainWnd", "PageScan", "PreviewProcessWnd"}) {
        std::map<std::string, std::string> german;
        for (const auto& [key, text] : shippedSection("Languages/German.ini", section)) {
            german[key] = text;
        }
        for (const auto& [key, text] : shippedSection("Languages/English.ini", section)) {
            // operator[] inserts an entry for a key that German lacks. Such a key then compares
            // unequal to any non-empty English text and counts as left over.
            if (german[key] != text) {
                texts.insert(QString::fromStdString(text).trimmed());
            }
        }
    }
    return texts;
}

// Looks the key up by a linear walk through the German file's section and returns its text as
// written there, without trimming.
std::string germanText(const std::string& section, const std::string& key)
{
    for (const auto& [name, text] : shippedSection("Languages/German.ini", section)) {
        if (name == key) {
            return text;
        }
    }
    // A key the German file lacks comes back as "<no KEY>". An equality check against it then
    // fails and names the key.
    return "<no " + key + ">";
}

// Every line of text the scan page shows: its visible controls' texts and its tree's nodes.
std::vector<QString> textsOnView(const CMainWnd& window)
{
    // Only the page's own controls are walked, so text elsewhere in the main window is not checked
    // here.
    std::vector<QString> lines;
    QWidget& page = window.findControl(QStringLiteral("PageScan"))->widget();
    for (QWidget* widget : page.findChildren<QWidget*>()) {
        // Widgets with no toolkit::Control behind them carry no text of their own to check and are
        // skipped. So are controls hidden within the page.
        const toolkit::Control* control = toolkit::Control::of(widget);
        if (control == nullptr || !widget->isVisibleTo(&page)) {
            continue;
        }
        // A control's text may span several lines. Each line is compared on its own with the
        // single texts of the set.
        for (const QString& line : control->text().split(QLatin1Char('\n'))) {
            lines.push_back(line.trimmed());
        }
    }
    const auto* tree = window.find<toolkit::TreeUI>(QStringLiteral("NodeTree"));
    for (toolkit::TreeNode* group : tree->topNodes()) {
        if (group->visible) {
            // Group nodes have no count, so their text is taken whole.
            lines.push_back(group->text);
        }
        for (toolkit::TreeNode* node : tree->children(group)) {
            if (node->visible) {
                // A category node reads like "Camera Roll (2)". The text up to the first '(' is
                // trimmed to "Camera Roll", so the count does not spoil the match. A text without
                // '(' gives indexOf -1, and QString::left(-1) keeps it whole.
                lines.push_back(node->text.left(node->text.indexOf(QLatin1Char('('))).trimmed());
            }
        }
    }
    return lines;
}

class ScanPageLanguage : public ::testing::Test
{
protected:
    // The shipped language files are copied in so that the program and englishOnlyTexts read the
    // same texts. A demo backup is written under the backup root for the scan to find.
    void SetUp() override
    {
        program.copyShippedLanguages();
        writeBackup(program.backupRoot() + "/demo", backupNamed("Anna's iPhone", "2024-03-02T18:45:10Z"),
                    BackupContent::Demo);
    }

    void scanTheDemoBackup()
    {
        // The window is built from program.texts(). A language set before this call is already in
        // force when the page first draws.
        window = showMainWindow(program.texts());
        click(*window, "BtnScan");
        ASSERT_TRUE(waitForScanEnd(*window));
    }

    // Lists the category and previews its first record where that is text (a note, a call,
    // a contact, a conversation); pictures and players are left out.
    void listAndPreview(ItemKind kind)
    {
        // Selecting the category's node is what lists it. The pending events let the list fill
        // before a row is picked.
        window->find<toolkit::TreeUI>(QStringLiteral("NodeTree"))->selectNode(categoryNode(*window, kind));
        runPendingEvents();
        // Every category shown in list mode counts as text, and so do Notes and CallHistory.
        // Pictures and players are never previewed.
        const bool textual =
            paneModeOf(kind) == PaneMode::List || kind == ItemKind::Notes || kind == ItemKind::CallHistory;
        if (textual) {
            // Row 0 is the first record; picking it opens its preview, whose texts textsOnView
            // then sees.
            list().selectRow(0);
            runPendingEvents();
        }
    }

    toolkit::ListUI& list() const { return *window->find<toolkit::ListUI>(QStringLiteral("DataList")); }
    // Columns are counted from 0 by the list, so callers pass the list's own index.
    QString columnTitle(int column) const { return list().column(column)->text(); }
    QString switchText() const
    {
        return window->find<toolkit::OptionUI>(QStringLiteral("OptOnOffFilter"))->text();
    }

    TestProgram program;
    std::unique_ptr<CMainWnd> window;
};

TEST_F(ScanPageLanguage, NoEnglishTextIsLeftOnTheGermanPageOfAnyCategory)
{
    program.texts().setLanguage("German");
    scanTheDemoBackup();
    const std::set<QString> english = englishOnlyTexts();
    // Guards against an empty set, such as a misread file, which would let every later check pass.
    // These two texts are known to differ in German.
    ASSERT_TRUE(english.contains(QStringLiteral("Camera Roll")) && english.contains(QStringLiteral("OFF")));
    for (const ItemKind kind : allItemKinds) {
        // Each category is checked with the deleted-only switch both off and on, because the
        // switch and the list show other texts in each state.
        for (const bool deletedOnly : {false, true}) {
            listAndPreview(kind);
            window->find<toolkit::OptionUI>(QStringLiteral("OptOnOffFilter"))->setSelected(deletedOnly);
            runPendingEvents();
            // Each line from textsOnView has been trimmed already, so it is compared as it stands.
            for (const QString& text : textsOnView(*window)) {
                EXPECT_FALSE(english.contains(text))
                    << itemKindName(kind) << (deletedOnly ? " deleted only" : "") << ": \""
                    << text.toStdString() << "\"";
            }
            // The cells: their words around the records' values ("1 Min 15 Sec") too.
            for (int row = 0; row < list().rowCount(); ++row) {
                // Every row is walked, whatever the filter hides, because a hidden row's cells
                // still hold texts.
                for (const toolkit::ListCell& cell : list().row(row).cells) {
                    for (const QString& word : cell.text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                        // A cell fails if any word in it, or the cell whole, is an English-only
                        // text. With "1 Min 15 Sec", the words 1, Min, 15 and Sec are each looked
                        // up, and then the whole line.
                        EXPECT_FALSE(english.contains(word) || english.contains(cell.text))
                            << itemKindName(kind) << " row " << row << ": \"" << cell.text.toStdString()
                            << "\"";
                    }
                }
            }
        }
    }
}

TEST_F(ScanPageLanguage, QtsOwnButtonsFollowTheLanguage)
{
    // Clears any answers or records left in the modal hook by an earlier test.
    toolkit::ModalTestHook::reset();
    // qtTexts follows program.texts(). Its installed state is read again after each language
    // change below.
    const QtTranslation qtTexts(program.texts());
    EXPECT_FALSE(qtTexts.isInstalled()) << "English is Qt's own";
    program.texts().setLanguage("German");
    // Installing depends on Qt's translation files being present on the machine, and the message
    // says which package that needs.
    ASSERT_TRUE(qtTexts.isInstalled()) << "qt6-translations-l10n is not installed";
    scanTheDemoBackup();
    // The folder chooser of Recover is Qt's own dialog.
    QString cancel;
    // The timer fires from within the folder chooser's own modal loop, which runs once the click
    // opens it. The lambda reads the dialog's Cancel text and then closes the dialog, so the click
    // returns. ASSERT_NE here returns only from the lambda.
    QTimer::singleShot(0, [&cancel] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no folder chooser is up";
        if (const auto* buttons = dialog->findChild<QDialogButtonBox*>()) {
            cancel = buttons->button(QDialogButtonBox::Cancel)->text();
        }
        // Rejecting the dialog ends its modal loop, so the click below returns with cancel already
        // filled in.
        dialog->reject();
    });
    click(*window, "BtnRecovery");
    // "Abbrechen" is the Cancel text that Qt's German translation gives.
    EXPECT_EQ(cancel, QStringLiteral("Abbrechen"));

    // Back in English, the translation comes out again. A freshly built button box then shows Qt's
    // untranslated "Cancel".
    program.texts().setLanguage("English");
    EXPECT_FALSE(qtTexts.isInstalled());
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

TEST_F(ScanPageLanguage, TheTreeAndTheColumnsCarryTheGermanNames)
{
    program.texts().setLanguage("German");
    scanTheDemoBackup();
    // Each category's tree key and, in order, the keys of its list columns from column 1 on.
    const struct
    {
        ItemKind kind;
        const char* treeKey;
        std::vector<const char*> columnKeys;
    } categories[] = {
        {ItemKind::CameraRoll,
         "TreeCameraRoll",
         {"ColumnFileName", "ColumnFileSize", "ColumnDateTaken", "ColumnDimensions"}},
        {ItemKind::PhotoStream, "TreePhotoStream", {"ColumnFileName", "ColumnFileSize"}},
        {ItemKind::AppPhotos, "TreeAppPhotos", {"ColumnAppName", "ColumnType"}},
        {ItemKind::AppVideos, "TreeAppVideos", {"ColumnAppName", "ColumnType"}},
        {ItemKind::Messages,
         "TreeMessages",
         {"ColumnUserName", "ColumnPhoneNumber", "ColumnDate", "ColumnMessage"}},
        {ItemKind::MessagesAttachments, "TreeMessagesAttachments", {"ColumnFileName", "ColumnFileSize"}},
        {ItemKind::Contacts,
         "TreeContacts",
         {"ColumnName", "ColumnCompany", "ColumnPhone", "ColumnEmail", "ColumnHomePage"}},
        {ItemKind::CallHistory,
         "TreeCallHistory",
         {"ColumnUserName", "ColumnPhoneNumber", "ColumnDate", "ColumnCallType", "ColumnDuration",
          "ColumnStatus"}},
        {ItemKind::Notes, "TreeNotes", {"ColumnTitle", "ColumnDate", "ColumnNote"}},
        {ItemKind::WhatsApp, "TreeWhatsApp", {"ColumnChats", "ColumnName", "ColumnPhone"}},
        {ItemKind::WhatsAppAttachments, "TreeWhatsAppAttachments", {"ColumnFileName", "ColumnFileSize"}},
        {ItemKind::Voicemail,
         "TreeVoicemail",
         {"ColumnFrom", "ColumnDate", "ColumnDuration", "ColumnStatus"}},
        {ItemKind::Reminders, "TreeReminders", {"ColumnTitle", "ColumnList", "ColumnDue", "ColumnCompleted"}},
        {ItemKind::Calendar,
         "TreeCalendar",
         {"ColumnTitle", "ColumnStart", "ColumnEnd", "ColumnCalendar", "ColumnLocation"}},
        {ItemKind::VoiceMemos, "TreeVoiceMemos", {"ColumnTitle", "ColumnDate", "ColumnDuration"}},
        {ItemKind::SafariBookmark, "TreeSafariBookmark", {"ColumnName", "ColumnType"}},
        {ItemKind::AppDocument, "TreeAppDocument", {"ColumnAppName", "ColumnType"}},
    };
    // Fails if a category is added without a row in this table.
    ASSERT_EQ(std::size(categories), allItemKinds.size());
    for (const auto& category : categories) {
        const QString name = QString::fromStdString(germanText("PageScan", category.treeKey));
        // A category node reads as its German name, a space and an opening bracket before the
        // count. For example "Kontakte (" starts the node's text.
        EXPECT_TRUE(categoryNode(*window, category.kind)->text.startsWith(name + QStringLiteral(" (")))
            << category.treeKey;
        listAndPreview(category.kind);
        for (std::size_t column = 0; column < category.columnKeys.size(); ++column) {
            // columnKeys[0] is checked against list column 1, so column 0 is never compared.
            EXPECT_EQ(columnTitle(static_cast<int>(column) + 1),
                      QString::fromStdString(germanText("PageScan", category.columnKeys[column])))
                << category.treeKey << " " << category.columnKeys[column];
        }
    }
    // One application's files have columns of their own.
    listAndPreview(ItemKind::AppPhotos);
    // A double click on row 0 of the application pictures opens that application's own files.
    // Their columns differ from the category's.
    list().notify(toolkit::events::listItemDoubleClick, 0);
    runPendingEvents();
    EXPECT_EQ(columnTitle(2), QString::fromStdString(germanText("PageScan", "ColumnAppName")));
    EXPECT_EQ(columnTitle(3), QString::fromStdString(germanText("PageScan", "ColumnSize")));
}

TEST_F(ScanPageLanguage, AChangeOfLanguageReachesAnOpenScanPage)
{
    // No language is set before the scan, so the page opens in English.
    scanTheDemoBackup();
    listAndPreview(ItemKind::Contacts);
    const auto* tree = window->find<toolkit::TreeUI>(QStringLiteral("NodeTree"));
    // The node text is kept whole, count included, to rebuild the German text expected later.
    const QString englishCount = categoryNode(*window, ItemKind::Contacts)->text;
    ASSERT_TRUE(englishCount.startsWith(QStringLiteral("Contacts (")));
    // "OFF" is the switch's English text; it must change to the German SwitchOff text.
    ASSERT_EQ(switchText(), QStringLiteral("OFF"));

    // As the assist menu's language choice does it.
    program.texts().setLanguage("German");
    // The message only takes effect when its event is handled, hence runPendingEvents next.
    window->postMessage(CMainWnd::reapplyTextsMessage);
    runPendingEvents();

    // The text is cut at its first space and the German name put before the rest. "Contacts (12)"
    // gives " (12)", and the expected text becomes "Kontakte (12)", so the count must not change.
    EXPECT_EQ(categoryNode(*window, ItemKind::Contacts)->text,
              QStringLiteral("Kontakte") + englishCount.mid(englishCount.indexOf(QLatin1Char(' '))))
        << "the count stays";
    // The first top node is the photos and videos group, whose German name is TreePhotosVideos.
    EXPECT_EQ(tree->topNodes().at(0)->text,
              QString::fromStdString(germanText("PageScan", "TreePhotosVideos")));
    // For contacts, column 2 is the company, as in the table of the test above.
    EXPECT_EQ(columnTitle(2), QString::fromStdString(germanText("PageScan", "ColumnCompany")));
    EXPECT_EQ(switchText(), QString::fromStdString(germanText("PageScan", "SwitchOff")));
    // The heading belongs to the contact preview opened by listAndPreview. Its text is only
    // required to contain the German heading, not to equal it.
    const toolkit::Control* heading = window->findControl(QStringLiteral("LblContactHeading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(
        heading->text().contains(QString::fromStdString(germanText("PreviewProcessWnd", "ContactHeading"))))
        << heading->text().toStdString();
    // After the switch, the same left-over check as the first test is run over the page as it now
    // stands.
    const std::set<QString> english = englishOnlyTexts();
    for (const QString& text : textsOnView(*window)) {
        EXPECT_FALSE(english.contains(text)) << text.toStdString();
    }
}

// A list of files on view takes the new language's decimal mark in its sizes at once.
TEST_F(ScanPageLanguage, TheSizesOfAListOnViewFollowTheLanguage)
{
    scanTheDemoBackup();
    listAndPreview(ItemKind::CameraRoll);
    // Cell 2 of a Camera Roll row is its file size.
    const auto sizeAt = [this](int row) { return list().row(row).cells[2].text; };
    int sized = -1;
    // Stops at the first row whose size holds a '.'. Rows without one are passed over, and sized
    // falls back to -1 for them.
    for (int row = 0; row < list().rowCount() && sized < 0; ++row) {
        sized = sizeAt(row).contains(QLatin1Char('.')) ? row : -1;
    }
    ASSERT_GE(sized, 0) << "a size of a kilobyte or more";
    const QString english = sizeAt(sized);

    program.texts().setLanguage("German");
    window->postMessage(CMainWnd::reapplyTextsMessage);
    runPendingEvents();

    // The German size must equal the English one with every '.' turned to ','. For example, a size
    // that reads 1.5 must now read 1,5.
    EXPECT_EQ(sizeAt(sized), QString(english).replace(QLatin1Char('.'), QLatin1Char(',')));
}

} // namespace
} // namespace lumidex::app
