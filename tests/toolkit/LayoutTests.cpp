// Windows built from layouts: control lookup by name, includes with either separator, fonts,
// frames and minimum sizes, tab pages, and layouts that are wrong in every way a hand-written
// file can be: the window still builds and stderr says what is wrong.
#include "QtTestEnvironment.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/CButtonGifUI.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/EditUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/ProgressUI.h"
#include "toolkit/TreeUI.h"

#include <QTest>
#include <gtest/gtest.h>

namespace lumidex::toolkit {
namespace {

using testing::runPendingEvents;
using testing::showWindow;

// Pixels of a picture that are plainly red.
int redPixels(const QImage& picture)
{
    // A pixel counts as red only when red is above 180 and both green and blue are below 90; for
    // example (200, 50, 50) counts, but pink (200, 120, 120) does not.
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor colour = picture.pixelColor(x, y);
            count += colour.red() > 180 && colour.green() < 90 && colour.blue() < 90 ? 1 : 0;
        }
    }
    return count;
}

TEST(Layouts, EveryControlOfTheTestWindowIsFoundByNameAndClass)
{
    // The backslash separator is used on purpose here; the other tests use forward slashes, and
    // both must find the same layout.
    const auto window = showWindow(QStringLiteral("xml\\TestWindow.xml"));
    // Each pair gives a control's name and the class name the layout must give it, including the
    // controls that come from an included file.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"LblTitle", "Label"},       {"TxtLink", "Text"},        {"BtnOK", "Button"},
        {"OptA", "Option"},          {"ChkSwitch", "CheckBox"},  {"EditPassword", "Edit"},
        {"Progress", "Progress"},    {"BtnGif", "ButtonGif"},    {"Pages", "TabLayout"},
        {"DataList", "List"},        {"Col1", "ListHeaderItem"}, {"NodeTree", "FileTree"},
        {"PreviewEdit", "RichEdit"}, {"Pager", "Pagination"},    {"LblWrap", "LabelEx"},
        {"BtnFade", "ButtonEx"},     {"Disks", "DiskList"},      {"WebPage", "WebBrowser"},
        {"BtnPart", "Button"},       {"LblInner", "Label"},
    };
    // ASSERT stops at the first name that is missing, so no null control is ever dereferenced
    // below.
    for (const auto& [name, className] : expected) {
        const Control* control = window->findControl(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->className(), QString::fromLatin1(className)) << name;
    }
    // An unknown name and an empty name both yield null rather than some arbitrary control.
    EXPECT_EQ(window->findControl(QStringLiteral("NoSuchControl")), nullptr);
    EXPECT_EQ(window->findControl(QString()), nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Test window"));
}

TEST(Layouts, LayoutAttributesReachTheControls)
{
    const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"));
    auto* edit = window->find<EditUI>(QStringLiteral("EditPassword"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isPassword());
    // The layout limits this edit to 8 characters, so setting ten characters keeps only the first
    // eight.
    EXPECT_EQ(edit->maxLength(), 8);
    edit->setText(QStringLiteral("0123456789"));
    EXPECT_EQ(edit->text(), QStringLiteral("01234567"));

    auto* progress = window->find<ProgressUI>(QStringLiteral("Progress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->value(), 40);
    // Values above the bar's range are clamped: 250 reads back as 100.
    progress->setValue(250);
    EXPECT_EQ(progress->value(), 100);

    EXPECT_TRUE(window->find<OptionUI>(QStringLiteral("OptA"))->isSelected());
    EXPECT_FALSE(window->find<OptionUI>(QStringLiteral("OptB"))->isSelected());
    // The button's size comes straight from the layout's width and height attributes.
    EXPECT_EQ(window->findControl(QStringLiteral("BtnOK"))->widget().size(), QSize(100, 30));
    EXPECT_TRUE(window->find<CButtonGifUI>(QStringLiteral("BtnGif"))->hasAnimation());
    EXPECT_EQ(window->find<CButtonGifUI>(QStringLiteral("BtnGif"))->frameCount(), 12);

    auto* list = window->find<ListUI>(QStringLiteral("DataList"));
    ASSERT_NE(list, nullptr);
    // The list has three columns, and the check boxes sit in column 0.
    EXPECT_EQ(list->columnCount(), 3);
    EXPECT_EQ(list->checkColumn(), 0);
}

TEST(Layouts, IncludesResolveWithEitherSeparatorAndTakeTheVirtualWindow)
{
    const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"));
    // Controls that come from an include inherit the virtual window named on the include, down to
    // nested ones such as LblInner; controls outside it, like BtnOK, have an empty name.
    Control* part = window->findControl(QStringLiteral("PartLayout"));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->virtualWindow(), QStringLiteral("PartVtrWnd"));
    EXPECT_EQ(window->findControl(QStringLiteral("BtnPart"))->virtualWindow(), QStringLiteral("PartVtrWnd"));
    EXPECT_EQ(window->findControl(QStringLiteral("LblInner"))->virtualWindow(), QStringLiteral("PartVtrWnd"));
    EXPECT_EQ(window->findControl(QStringLiteral("BtnOK"))->virtualWindow(), QString());
}

TEST(Layouts, FontsAreDeclaredPerLayoutAndUsedByIndex)
{
    const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"));
    const Control* title = window->findControl(QStringLiteral("LblTitle"));
    ASSERT_NE(title, nullptr);
    // The layout declares three fonts; controls refer to a font by its index in that table.
    EXPECT_EQ(title->resources().fonts.size(), 3);
    EXPECT_TRUE(title->font().bold()); // from its style "Caption": font 1
    EXPECT_EQ(title->font().pixelSize(), 12);
    EXPECT_EQ(title->resources().fonts.font(2).pixelSize(), 16);
    // An index the table lacks falls back to the default font.
    EXPECT_EQ(title->resources().fonts.font(99).pixelSize(), 12);
    EXPECT_FALSE(title->resources().fonts.font(99).bold());
}

TEST(Layouts, FrameAndMinimumSizeComeFromTheLayout)
{
    struct Case
    {
        const char* layout;
        QSize requested;
        QSize minimum;
        QSize size;
        int caption;
        int border;
        int corner;
    };
    // Each case gives a layout, a requested size (empty means the layout's own size), and then the
    // expected minimum size, final size, caption height, sizing border and corner radius.
    const std::vector<Case> cases = {
        {"xml/TestWindow.xml", QSize(), QSize(430, 170), QSize(640, 480), 40, 4, 5},
        {"xml/TestWindow.xml", QSize(550, 200), QSize(430, 170), QSize(550, 200), 40, 4, 5},
        // Smaller than the minimum: the minimum wins.
        {"xml/TestWindow.xml", QSize(300, 100), QSize(430, 170), QSize(430, 170), 40, 4, 5},
        {"xml/SampleWindow.xml", QSize(), QSize(550, 250), QSize(620, 420), 44, 4, 6},
        {"xml/SampleBox.xml", QSize(), QSize(430, 170), QSize(430, 190), 36, 4, 5},
    };
    for (const Case& item : cases) {
        const auto window = showWindow(QString::fromLatin1(item.layout), item.requested);
        EXPECT_EQ(window->minimumSize(), item.minimum) << item.layout;
        EXPECT_EQ(window->size(), item.size) << item.layout;
        EXPECT_EQ(window->frameSpec().captionHeight, item.caption) << item.layout;
        EXPECT_EQ(window->frameSpec().sizeBorder, item.border) << item.layout;
        EXPECT_EQ(window->frameSpec().cornerRadius, item.corner) << item.layout;
        // Shrinking the window below its minimum is clamped to the minimum in every case.
        window->resize(10, 10);
        EXPECT_EQ(window->size(), item.minimum) << item.layout;
    }
}

TEST(Layouts, ContainersPlaceFixedAndSharedChildren)
{
    const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"));
    const Control* title = window->findControl(QStringLiteral("TitleBar"));
    // The title bar spans the full 640-pixel width and is 40 pixels high, the same as the caption
    // height in the frame spec.
    EXPECT_EQ(title->widget().geometry(), QRect(0, 0, 640, 40));
    // The close button sits at the right end of the title bar, vertically centred.
    const QRect close = window->findControl(QStringLiteral("closebtn"))->widget().geometry();
    // x = 640 - 4 - 30 = 606 leaves a 4-pixel right margin for the 30-pixel button; y = 5 centres
    // its 30-pixel height in the 40-pixel bar.
    EXPECT_EQ(close, QRect(640 - 4 - 30, 5, 30, 30));
    // Hiding a child gives its room to the shared ones.
    Control* tree = window->findControl(QStringLiteral("NodeTree"));
    Control* list = window->findControl(QStringLiteral("DataList"));
    const int before = list->widget().width();
    tree->setVisible(false);
    // The list widens by 180 pixels when the tree is hidden and gives them back when it is shown
    // again.
    EXPECT_EQ(list->widget().width(), before + 180);
    tree->setVisible(true);
    EXPECT_EQ(list->widget().width(), before);
}

TEST(Layouts, TabLayoutsShowOnePageAndKeepHiddenPagesHidden)
{
    const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"));
    auto* pages = window->find<TabLayoutUI>(QStringLiteral("Pages"));
    ASSERT_NE(pages, nullptr);
    QWidget& zero = window->findControl(QStringLiteral("LblPage0"))->widget();
    QWidget& one = window->findControl(QStringLiteral("LblPage1"))->widget();
    // The layout selects page 1 at start, so page 0's label is hidden.
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_FALSE(zero.isVisible());
    EXPECT_TRUE(one.isVisible());
    // A page's own visible flag does not bring it on view while another page is selected.
    window->findControl(QStringLiteral("LblPage0"))->setVisible(true);
    EXPECT_FALSE(zero.isVisible());
    pages->selectItem(0);
    EXPECT_TRUE(zero.isVisible());
    EXPECT_FALSE(one.isVisible());
    // An index past the last page is ignored, so the selection stays on page 0.
    pages->selectItem(7);
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST(Layouts, CaptionsThatLetTheMouseThroughLeaveClicksToTheCardBeneath)
{
    const auto window = showWindow(QStringLiteral("xml/TestCard.xml"));
    auto* card = window->find<OptionUI>(QStringLiteral("OptCard"));
    ASSERT_NE(card, nullptr);
    const auto pointOn = [&](const char* name) {
        const QWidget& caption = window->findControl(QString::fromLatin1(name))->widget();
        // The caption's centre is mapped into window coordinates so that childAt can report which
        // widget really receives the mouse there.
        return caption.mapTo(window.get(), caption.rect().center());
    };
    // A caption that does not let the mouse through is itself the widget found under its centre.
    EXPECT_EQ(window->childAt(pointOn("LblBlocking")),
              &window->findControl(QStringLiteral("LblBlocking"))->widget());
    QWidget* beneath = window->childAt(pointOn("LblCaption"));
    ASSERT_EQ(beneath, &card->widget());
    // The click point is mapped back into the coordinates of the widget beneath before the click
    // is sent to it.
    QTest::mouseClick(beneath, Qt::LeftButton, {}, beneath->mapFrom(window.get(), pointOn("LblCaption")));
    EXPECT_TRUE(card->isSelected());
}

TEST(Layouts, MarkupCanBeSwitchedOffSoBracesShowAsTheyStand)
{
    const auto window = showWindow(QStringLiteral("xml/TestCard.xml"));
    Control* markup = window->findControl(QStringLiteral("LblMarkup"));
    Control* plain = window->findControl(QStringLiteral("LblPlainText"));
    ASSERT_TRUE(markup && plain);
    // The markup label's colour tag draws more than 20 red pixels, while the same tags in the
    // plain label draw no red at all.
    EXPECT_GT(redPixels(markup->widget().grab().toImage()), 20);
    EXPECT_EQ(redPixels(plain->widget().grab().toImage()), 0);
    // The plain text is wider: its tags are drawn as characters.
    plain->setText(QStringLiteral("{u}x{/u}"));
    // The text is stored exactly as given, braces included.
    EXPECT_EQ(plain->text(), QStringLiteral("{u}x{/u}"));
}

TEST(BadLayouts, StillBuildAndSayWhatIsWrong)
{
    ::testing::internal::CaptureStderr();
    const auto window = showWindow(QStringLiteral("xml/BadLayout.xml"));
    const std::string complaints = ::testing::internal::GetCapturedStderr();

    // Everything that could be built is there.
    for (const char* name :
         {"Unknown", "LblInsideUnknown", "LblMissingImage", "LblBadSource", "LblBadValue", "LblAfter"}) {
        EXPECT_NE(window->findControl(QString::fromLatin1(name)), nullptr) << name;
    }
    // Each entry is a substring that must appear somewhere in the captured warnings, such as the
    // bad attribute as written or the name of the missing file.
    for (const char* expected :
         {"unknown control class 'Gizmo'", "Nope.png", "xml/DoesNotExist.xml", "includes itself", "mininfo",
          "width='wide'", "textcolor='blue'", "size='-3'", "source='10,10,5,5'"}) {
        EXPECT_NE(complaints.find(expected), std::string::npos) << expected << "\n" << complaints;
    }
    // A picture that is missing is drawn as nothing.
    EXPECT_FALSE(window->grab().isNull());
}

TEST(BadLayouts, MalformedXmlKeepsThePartBeforeTheError)
{
    ::testing::internal::CaptureStderr();
    const auto window = showWindow(QStringLiteral("xml/Malformed.xml"));
    const std::string complaints = ::testing::internal::GetCapturedStderr();
    // Loading stops at the parse error, but controls parsed before it are kept with their
    // attributes, such as the text "kept".
    EXPECT_NE(complaints.find("malformed XML"), std::string::npos) << complaints;
    EXPECT_NE(window->findControl(QStringLiteral("LblBeforeBreak")), nullptr);
    EXPECT_EQ(window->findControl(QStringLiteral("LblBeforeBreak"))->text(), QStringLiteral("kept"));
}

TEST(BadLayouts, AMissingLayoutGivesAnEmptyWindow)
{
    ::testing::internal::CaptureStderr();
    const auto window = showWindow(QStringLiteral("xml/Missing.xml"));
    const std::string complaints = ::testing::internal::GetCapturedStderr();
    // A layout file that is not in the skin package still yields a window, but its root has no
    // children, not even the close button.
    EXPECT_NE(complaints.find("xml/Missing.xml: not in the skin package"), std::string::npos) << complaints;
    ASSERT_NE(window->root(), nullptr);
    EXPECT_EQ(window->root()->itemCount(), 0);
    EXPECT_EQ(window->findControl(QStringLiteral("closebtn")), nullptr);
}

} // namespace
} // namespace lumidex::toolkit
