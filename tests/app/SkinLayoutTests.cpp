// The layouts of the program's skin package: each one builds and draws without a word on stderr
// (no unknown class, attribute, include or picture), has the frame, minimum size and fonts its
// window needs, and holds the controls the program looks up, with their sizes, default texts
// and first states.
#include "app/CMainWnd.h"
#include "tests/app/ShellTestSupport.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/CButtonGifUI.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/EditUI.h"
#include "toolkit/LayoutBuilder.h"
#include "toolkit/ListHeaderUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/PopupMenu.h"
#include "toolkit/ProgressUI.h"
#include "toolkit/WebBrowserUI.h"

#include <QAction>
#include <QDir>
#include <gtest/gtest.h>

namespace lumidex::app {
namespace {

using testing::runPendingEvents;
using testing::textOf;

// The frame expected of one top-level layout: its path as the program passes it
// (backslash-separated), its size and minimum size, its caption height, sizing border, corner
// radius and the number of fonts it declares.
struct WindowLayout
{
    const char* path;
    QSize size;
    QSize minimum; // empty: none
    int caption;
    int border;
    int corners;
    int fonts;
};

// Only skin.xml declares all 16 fonts; the other layouts declare the first 8, or 12 for
// RecoverProcessWnd, of the list checked in FramesMinimumSizesAndFontsFitTheirWindows.
const WindowLayout windowLayouts[] = {
    {"xml\\skin.xml", {1000, 650}, {1000, 650}, 90, 4, 5, 16},
    {"xml\\DecryptionWnd.xml", {550, 200}, {}, 40, 4, 4, 8},
    {"xml\\PreviewProcessWnd.xml", {500, 200}, {}, 40, 4, 4, 8},
    {"xml\\PrintWnd.xml", {800, 600}, {}, 40, 4, 4, 8},
    {"xml\\RecoverProcessWnd.xml", {550, 250}, {550, 250}, 40, 4, 4, 12},
    {"xml\\MessageBox_Error.xml", {430, 170}, {430, 170}, 36, 4, 5, 8},
    {"xml\\MessageBox_Confirm.xml", {430, 170}, {430, 170}, 36, 4, 5, 8},
    {"xml\\MessageBox_Information.xml", {430, 170}, {430, 170}, 36, 4, 5, 8},
    {"xml\\MessageBox_Warning.xml", {430, 170}, {430, 170}, 36, 4, 5, 8},
    {"xml\\MessageBox_Question.xml", {430, 170}, {430, 170}, 36, 4, 5, 8},
};

// Row templates are not windows: they are loaded as rows of a list in a shown skin.xml. The
// included pages are only checked against the folder listing, which is why they carry forward
// slashes and are split on '/'.
const char* const rowTemplates[] = {"xml\\ContactInfo.xml", "xml\\MessagesElementSend.xml",
                                    "xml\\MessagesElementRecv.xml"};
const char* const includedPages[] = {"xml/PageIosDevice.xml", "xml/PageItunesBackup.xml", "xml/PageScan.xml"};
// The menu layout is loaded through PopupMenu against a shown holder window, not built on its own.
const char* const menuLayout = "xml\\menu_assist.xml";

// Events are run after show() so that queued layout and state changes are done before the caller
// measures sizes or reads visibility.
std::unique_ptr<toolkit::WindowImplBase> showLayout(const char* path)
{
    auto window = std::make_unique<toolkit::WindowImplBase>();
    window->create(QString::fromLatin1(path));
    window->show();
    runPendingEvents();
    return window;
}

// Each expected name is the path without its folder: section(sep, 1) turns "xml\\skin.xml" into
// "skin.xml". Sorting both lists makes order irrelevant, so an extra file in the skin folder or a
// listed layout that is missing fails the comparison.
TEST(SkinLayouts, EveryFileOfTheSkinIsALayoutTheProgramUses)
{
    QStringList expected;
    for (const WindowLayout& layout : windowLayouts) {
        expected << QString::fromLatin1(layout.path).section(QLatin1Char('\\'), 1);
    }
    for (const char* path : rowTemplates) {
        expected << QString::fromLatin1(path).section(QLatin1Char('\\'), 1);
    }
    for (const char* path : includedPages) {
        expected << QString::fromLatin1(path).section(QLatin1Char('/'), 1);
    }
    expected << QString::fromLatin1(menuLayout).section(QLatin1Char('\\'), 1);
    expected.sort();
    EXPECT_EQ(QDir(QStringLiteral(LUMIDEX_SKIN_LAYOUT_DIR)).entryList(QDir::Files, QDir::Name), expected);
}

TEST(SkinLayouts, EveryLayoutBuildsAndDrawsWithoutAWordOnStderr)
{
    ::testing::internal::CaptureStderr();
    for (const WindowLayout& layout : windowLayouts) {
        const auto window = showLayout(layout.path);
        // grab() forces a full paint, so pictures referenced by the layout are actually loaded
        // rather than merely named.
        window->grab();
    }
    {
        // A shown skin.xml is needed as the parent for the row templates and the popup menu.
        const auto holder = showLayout("xml\\skin.xml");
        auto* list = holder->find<toolkit::ListUI>(QStringLiteral("MessagesList"));
        ASSERT_NE(list, nullptr);
        for (const char* path : rowTemplates) {
            toolkit::Control* row = list->addTemplateRow(QString::fromLatin1(path));
            row->widget().grab();
        }
        toolkit::PopupMenu menu(QString::fromLatin1(menuLayout), *holder);
        menu.menu().grab();
        // Every page of every tab on view once, so that each picture is drawn.
        for (QWidget* widget : holder->findChildren<QWidget*>()) {
            auto* tabs = dynamic_cast<toolkit::TabLayoutUI*>(toolkit::Control::of(widget));
            for (int page = 0; tabs != nullptr && page < tabs->itemCount(); ++page) {
                // Selecting each page and then grabbing the whole window draws that page's
                // pictures, which stay unpainted while the page is hidden.
                tabs->selectItem(page);
                holder->grab();
            }
        }
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(SkinLayouts, FramesMinimumSizesAndFontsFitTheirWindows)
{
    for (const WindowLayout& layout : windowLayouts) {
        const auto window = showLayout(layout.path);
        const toolkit::WindowFrameSpec& frame = window->frameSpec();
        EXPECT_EQ(frame.size, layout.size) << layout.path;
        // An empty minimum size in the frame is normalised to QSize(), so the table's {} matches
        // whatever empty size the frame reports.
        EXPECT_EQ(frame.minimumSize.isEmpty() ? QSize() : frame.minimumSize, layout.minimum) << layout.path;
        EXPECT_EQ(frame.captionHeight, layout.caption) << layout.path;
        EXPECT_EQ(frame.sizeBorder, layout.border) << layout.path;
        EXPECT_EQ(frame.cornerRadius, layout.corners) << layout.path;
        if (!layout.minimum.isEmpty()) {
            // Shrinking below the minimum must clamp to it: resizing skin.xml to 100x100 leaves it
            // at 1000x650.
            window->resize(100, 100);
            EXPECT_EQ(window->size(), layout.minimum) << layout.path;
        }
        // Tahoma 10, 10 bold, 11, 11 bold, 12 (the default), 12 bold, 14, 14 bold, 16, 16 bold,
        // 18, 18 bold, 20, 20 bold, 22 and 28 bold, or the first eight or twelve of them.
        const toolkit::FontTable& fonts = window->root()->resources().fonts;
        ASSERT_EQ(fonts.size(), layout.fonts) << layout.path;
        // Index i of a layout's font table must have the size sizes[i]; tables with 8 or 12 fonts
        // are checked only against the first 8 or 12 entries.
        const int sizes[] = {10, 10, 11, 11, 12, 12, 14, 14, 16, 16, 18, 18, 20, 20, 22, 28};
        for (int index = 0; index < fonts.size(); ++index) {
            EXPECT_EQ(fonts.font(index).pixelSize(), sizes[index]) << layout.path << " font " << index;
            // Odd indexes are the bold fonts: index 4 is plain 12, index 5 is 12 bold, and index
            // 15 is 28 bold.
            EXPECT_EQ(fonts.font(index).bold(), index % 2 == 1 && index != 14)
                << layout.path << " font " << index;
            EXPECT_EQ(fonts.font(index).family(), QStringLiteral("Tahoma"));
        }
        // Index 4, plain 12, is the default, and it exists in every table because each one holds
        // at least 8 fonts.
        EXPECT_EQ(fonts.defaultFont(), fonts.font(4)) << layout.path;
    }
}

// One control a layout must hold. The text is compared only when it is non-null, so "" demands an
// empty text, while leaving the text out skips the check.
struct NamedControl
{
    const char* name;
    QSize size; // empty: not fixed
    const char* text = nullptr;
};

// A failed ASSERT here returns only from this helper, so the remaining controls in the list go
// unchecked, but the calling test continues.
void expectControls(const toolkit::WindowImplBase& window, std::initializer_list<NamedControl> controls)
{
    for (const NamedControl& expected : controls) {
        const toolkit::Control* control = window.findControl(QString::fromLatin1(expected.name));
        ASSERT_NE(control, nullptr) << window.layoutPath().toStdString() << ": " << expected.name;
        // The size is compared against the control's declared width and height hints, not its
        // drawn size, and only when the expected size is non-empty.
        if (!expected.size.isEmpty()) {
            EXPECT_EQ(QSize(control->hints().width, control->hints().height), expected.size) << expected.name;
        }
        if (expected.text != nullptr) {
            EXPECT_EQ(control->text(), QString::fromUtf8(expected.text)) << expected.name;
        }
    }
}

// The look a control was built with (the non-const look() is the control's own).
const toolkit::ControlLook& lookOf(const toolkit::Control* control)
{
    return control->look();
}

bool isShown(const toolkit::WindowImplBase& window, const char* name)
{
    // The name must exist in the window; a control that cannot be found is dereferenced as null.
    return window.findControl(QString::fromLatin1(name))->isVisible();
}

TEST(SkinLayouts, TheMainWindowHoldsItsTitleBarHomePageAndPages)
{
    const auto window = showLayout("xml\\skin.xml");
    expectControls(*window,
                   {{"LblProductName", {}, "Lumidex"},
                    {"BtnAssist", {36, 36}},
                    {"minbtn", {36, 36}},
                    {"maxbtn", {36, 36}},
                    {"restorebtn", {36, 36}},
                    {"closebtn", {36, 36}},
                    {"MainTabPage", {}},
                    {"OptIosDevice", {}},
                    {"OptBackupFile", {}},
                    {"TabPage", {}},
                    {"TabIosDevice", {}},
                    {"BackupFileList", {}},
                    {"BtnSelDir", {72, 30}},
                    {"BtnScan", {160, 45}},
                    {"BtnDeviceScan", {160, 45}}});
    // A freshly shown main window starts with the maximize button visible and the restore button
    // hidden.
    EXPECT_TRUE(isShown(*window, "maxbtn"));
    EXPECT_FALSE(isShown(*window, "restorebtn"));
    // The main tabs start on their first page, while the inner TabPage starts on index 1.
    EXPECT_EQ(window->find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))->currentIndex(), 0);
    EXPECT_EQ(window->find<toolkit::TabLayoutUI>(QStringLiteral("TabPage"))->currentIndex(), 1);
    EXPECT_EQ(window->find<toolkit::TabLayoutUI>(QStringLiteral("TabIosDevice"))->itemCount(), 3);
    auto* device = window->find<toolkit::OptionUI>(QStringLiteral("OptIosDevice"));
    auto* backup = window->find<toolkit::OptionUI>(QStringLiteral("OptBackupFile"));
    EXPECT_FALSE(device->isSelected());
    EXPECT_TRUE(backup->isSelected());
    // The two options share one group and start with the backup-file choice selected.
    EXPECT_EQ(device->group(), backup->group());
    // The footer line shows the build's version, which the program fills in.
    EXPECT_NE(window->findControl(QStringLiteral("LblVersion")), nullptr);

    // The backup list header must have exactly three columns, with declared widths of 220, 270 and
    // 0.
    const auto columns = window->find<toolkit::ListUI>(QStringLiteral("BackupFileList"))->header()->columns();
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0]->hints().width, 220);
    EXPECT_EQ(columns[1]->hints().width, 270);
    EXPECT_EQ(columns[2]->hints().width, 0);

    // The pages carry the virtual-window names their handlers are registered under.
    EXPECT_EQ(window->findControl(QStringLiteral("TabIosDevice"))->virtualWindow(),
              QStringLiteral("IosDeviceVtrWnd"));
    EXPECT_EQ(window->findControl(QStringLiteral("BtnScan"))->virtualWindow(),
              QStringLiteral("ItunesVtrWnd"));
    EXPECT_EQ(window->findControl(QStringLiteral("BtnHome"))->virtualWindow(), QStringLiteral("ScanVtrWnd"));
    EXPECT_EQ(window->findControl(QStringLiteral("PreviewEdit"))->virtualWindow(),
              QStringLiteral("PreviewVtrWnd"));
}

TEST(SkinLayouts, TheScanPageHoldsItsToolbarsTreeListsAndPreview)
{
    const auto window = showLayout("xml\\skin.xml");
    expectControls(*window,
                   {{"ScanToolBar", {}},
                    {"BtnGifScanning", {}},
                    {"LblScanType", {}, "Scanning iTunes Backup Files"},
                    {"ProgressScan", {}},
                    {"BtnScanPause", {80, 30}, "Pause"},
                    {"BtnScanStop", {80, 30}, "Stop"},
                    {"ReocveryToolBar", {}},
                    {"LblRemark", {}, "Recover from iTunes backup file"},
                    {"NodeTree", {}},
                    {"iPhoneInfoLayout", {}},
                    {"BtnGifLoading", {}},
                    {"DataListLayout", {}},
                    {"DataListToolBar", {}},
                    {"FilterToolBar", {}},
                    {"OptOnOffFilter", {}},
                    {"BtnBackAppDir", {}},
                    {"DataList", {}},
                    {"SwitchLayout", {}},
                    {"OptOnOffPreview", {}},
                    {"PreviewLayout", {240, 0}},
                    {"PreviewEdit", {}},
                    {"MessagesList", {}},
                    {"BtnHome", {100, 30}},
                    {"BtnRecovery", {136, 30}}, // wide enough for the German "Wiederherstellen"
                    {"LblStatistics", {}, "You select 0 MB in 0 item(s) of 0 MB in 0 item(s)"}});
    // The filter count label and the back button start hidden.
    EXPECT_FALSE(isShown(*window, "LblFilterCount"));
    EXPECT_FALSE(isShown(*window, "BtnBackAppDir"));
    auto* progress = window->find<toolkit::ProgressUI>(QStringLiteral("ProgressScan"));
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), 100);
    auto* list = window->find<toolkit::ListUI>(QStringLiteral("DataList"));
    // DataList has a check column at index 0, named CheckAll and 21 wide, followed by Col1 to
    // Col6.
    ASSERT_EQ(list->columnCount(), 7);
    EXPECT_EQ(list->checkColumn(), 0);
    EXPECT_EQ(list->column(0)->name(), QStringLiteral("CheckAll"));
    EXPECT_EQ(list->column(0)->hints().width, 21);
    for (int column = 1; column <= 6; ++column) {
        EXPECT_EQ(list->column(column)->name(), QStringLiteral("Col%1").arg(column));
    }
    EXPECT_EQ(window->find<toolkit::CButtonGifUI>(QStringLiteral("BtnGifScanning"))->gif(),
              QStringLiteral("iTunesScanning.gif"));
    EXPECT_TRUE(window->find<toolkit::CButtonGifUI>(QStringLiteral("BtnGifLoading"))->hasAnimation());
    const toolkit::ListHeaderUI* bubbleHeader =
        window->find<toolkit::ListUI>(QStringLiteral("MessagesList"))->header();
    // The message list either has no header or keeps it hidden.
    EXPECT_TRUE(bubbleHeader == nullptr || !bubbleHeader->isVisible());
}

TEST(SkinLayouts, ThePopUpWindowsHoldTheirControlsAndTexts)
{
    const auto decryption = showLayout("xml\\DecryptionWnd.xml");
    expectControls(
        *decryption,
        {{"Title", {}, "Lumidex"},
         {"Description",
          {},
          "The selected iTunes backup file is encrypted. Please enter the password here to unlock it."},
         {"LblPassword", {}, "Password:"},
         {"EditPassword", {350, 23}},
         {"BtnOK", {100, 30}, "OK"},
         {"BtnCancel", {100, 30}, "Cancel"},
         {"closebtn", {}}});
    auto* password = decryption->find<toolkit::EditUI>(QStringLiteral("EditPassword"));
    // The password edit must mask what is typed and accept at most 256 characters.
    EXPECT_TRUE(password->isPassword());
    EXPECT_EQ(password->maxLength(), 256);

    const auto preview = showLayout("xml\\PreviewProcessWnd.xml");
    expectControls(*preview,
                   {{"Title", {}, "Lumidex"},
                    {"LblPercent", {}, "Current progress: 0%"},
                    {"LblFileName", {}},
                    {"BtnCancel", {}, "Cancel"},
                    {"Progress", {}},
                    {"closebtn", {}}});
    EXPECT_EQ(preview->find<toolkit::ProgressUI>(QStringLiteral("Progress"))->maximum(), 100);

    const auto print = showLayout("xml\\PrintWnd.xml");
    expectControls(*print,
                   {{"Title", {}, "Lumidex (print & preview)"},
                    {"PrintTabPage", {}},
                    {"BtnGifPrintLoading", {}},
                    {"WebPagePrint", {}},
                    {"closebtn", {}}});
    auto* tabs = print->find<toolkit::TabLayoutUI>(QStringLiteral("PrintTabPage"));
    // The print window opens on its loading page; the web page is the second tab and starts blank.
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->itemAt(1)->name(), QStringLiteral("WebPagePrint"));
    EXPECT_TRUE(print->findControl(QStringLiteral("BtnGifPrintLoading"))->widget().isVisible());
    EXPECT_EQ(print->find<toolkit::WebBrowserUI>(QStringLiteral("WebPagePrint"))->location(),
              QStringLiteral("about:blank"));

    const auto recover = showLayout("xml\\RecoverProcessWnd.xml");
    expectControls(*recover,
                   {{"Title", {}, "Recovering files"},
                    {"current", {}, "filename"},
                    {"recovered", {}, "0/0 file(s) recovered"},
                    {"percent", {}, "Current progress: 0%"},
                    {"Progress", {}},
                    {"DetailList", {}},
                    {"File", {}, "File"},
                    {"Status", {}, "Status"},
                    {"OpenBtn", {100, 30}, "Open Folder"},
                    {"FinishBtn", {100, 30}, "Finish"},
                    {"CancelBtn", {100, 30}, "Cancel"},
                    {"DetailBtn", {100, 30}, "Detail"},
                    {"closebtn", {}}});
    // At the start the recover window shows Open Folder but neither the Finish button nor the
    // detail list.
    EXPECT_FALSE(isShown(*recover, "FinishBtn"));
    EXPECT_FALSE(isShown(*recover, "DetailList"));
    EXPECT_TRUE(isShown(*recover, "OpenBtn"));
    const toolkit::Control* file = recover->findControl(QStringLiteral("File"));
    const toolkit::Control* status = recover->findControl(QStringLiteral("Status"));
    EXPECT_EQ(file->hints().width, 410);
    EXPECT_EQ(file->hints().minWidth, 220);
    EXPECT_EQ(status->hints().minWidth, 110);

    for (const char* kind : {"Error", "Confirm", "Information", "Warning", "Question"}) {
        // Builds the path for each kind, for example "xml\\MessageBox_Error.xml"; the byte array
        // outlives showLayout, which reads the path through constData().
        const QByteArray path = QByteArray("xml\\MessageBox_") + kind + ".xml";
        const auto box = showLayout(path.constData());
        expectControls(
            *box, {{"title", {}, "Message Box"}, {"message", {}, ""}, {"okbtn", {}, "OK"}, {"closebtn", {}}});
        // Only the Confirm and Question boxes carry a cancel button; for the other three, a cancel
        // button fails the test.
        const bool asks = std::string(kind) == "Confirm" || std::string(kind) == "Question";
        EXPECT_EQ(box->findControl(QStringLiteral("cancelbtn")) != nullptr, asks) << kind;
        if (asks) {
            EXPECT_EQ(textOf(*box, "cancelbtn"), QStringLiteral("Cancel"));
        }
        // The message is shown as plain text, not parsed as markup.
        EXPECT_FALSE(lookOf(box->findControl(QStringLiteral("message"))).markup) << kind;
    }
}

TEST(SkinLayouts, RowTemplatesHoldTheirLabelsAndValues)
{
    const auto holder = showLayout("xml\\skin.xml");
    auto* list = holder->find<toolkit::ListUI>(QStringLiteral("MessagesList"));
    // The contact card is built as a row of MessagesList, just as the program adds it.
    toolkit::Control* card = list->addTemplateRow(QStringLiteral("xml\\ContactInfo.xml"));
    const std::pair<const char*, const char*> lines[] = {
        {"LblPhoneDesc", "Mobile Phone: "}, {"LblEmailDesc", "Email: "},
        {"LblAddressDesc", "Address: "},    {"LblUrlDesc", "Url: "},
        {"LblSocialDesc", "Social: "},      {"LblCompanyDesc", "Company: "}};
    for (const auto& [label, text] : lines) {
        toolkit::Control* found = card->findControl(QString::fromLatin1(label));
        ASSERT_NE(found, nullptr) << label;
        EXPECT_EQ(found->text(), QString::fromLatin1(text));
        // Derives the value control's name from the label's name: "LblPhoneDesc" becomes
        // "PhoneDesc" after mid(3), "Phone" after chopped(4), and finally "TxtPhone".
        const QString value = QStringLiteral("Txt") + QString::fromLatin1(label).mid(3).chopped(4);
        toolkit::Control* shown = card->findControl(value);
        ASSERT_NE(shown, nullptr) << value.toStdString();
        EXPECT_EQ(shown->hints().width, 135) << value.toStdString();
        EXPECT_FALSE(lookOf(shown).markup) << value.toStdString();
    }
    ASSERT_NE(card->findControl(QStringLiteral("TxtUserName")), nullptr);
    bool titleLine = false;
    // The title line is found by its text among all widgets beneath the card, because it is not
    // looked up by name.
    for (QWidget* child : card->widget().findChildren<QWidget*>()) {
        const toolkit::Control* control = toolkit::Control::of(child);
        titleLine = titleLine ||
            (control != nullptr &&
             control->text() == QStringLiteral("---------------------- Contact ----------------------"));
    }
    EXPECT_TRUE(titleLine);

    for (const char* bubble : {"xml\\MessagesElementSend.xml", "xml\\MessagesElementRecv.xml"}) {
        toolkit::Control* row = list->addTemplateRow(QString::fromLatin1(bubble));
        ASSERT_NE(row->findControl(QStringLiteral("LblHeader")), nullptr) << bubble;
        toolkit::Control* text = row->findControl(QStringLiteral("LblBubble"));
        ASSERT_NE(text, nullptr) << bubble;
        // Message bubbles must wrap long text and show it without markup.
        EXPECT_TRUE(lookOf(text).wrap) << bubble;
        EXPECT_FALSE(lookOf(text).markup) << bubble;
    }
}

TEST(SkinLayouts, TheAssistMenuHoldsItsItemsInOrder)
{
    const auto holder = showLayout("xml\\skin.xml");
    toolkit::PopupMenu menu(QString::fromLatin1(menuLayout), *holder);
    EXPECT_EQ(menu.menu().objectName(), QStringLiteral("menu_assist"));
    QStringList order;
    for (const QAction* action : menu.menu().actions()) {
        order << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
        if (!action->isSeparator()) {
            // Every item's text is exactly 22 characters; the trimmed() comparisons below show the
            // words are padded out to that length.
            EXPECT_EQ(action->text().size(), 22) << action->objectName().toStdString();
            EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
        }
    }
    EXPECT_EQ(order,
              QStringList({"item_help", "item_language", "item_faq", "-", "item_about", "item_support", "-",
                           "item_exit"}));
    EXPECT_EQ(menu.itemText(QStringLiteral("item_help")).trimmed(), QStringLiteral("Help"));
    EXPECT_EQ(menu.itemText(QStringLiteral("item_language")).trimmed(), QStringLiteral("Language"));
    // The language item carries a submenu.
    EXPECT_NE(menu.menu().findChild<QAction*>(QStringLiteral("item_language"))->menu(), nullptr);
}

} // namespace
} // namespace lumidex::app
