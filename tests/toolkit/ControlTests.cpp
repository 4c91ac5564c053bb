// The rich-text box, the HTML view and its printing, the GIF button, the page switcher, the
// measuring label, the volume list and the drop shadow.
#include "QtTestEnvironment.h"
#include "toolkit/CButtonGifUI.h"
#include "toolkit/CDiskListUI.h"
#include "toolkit/CLabelExUI.h"
#include "toolkit/CPaginationUI.h"
#include "toolkit/CWndShadow.h"
#include "toolkit/RichEditUI.h"
#include "toolkit/WebBrowserUI.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace lumidex::toolkit {
namespace {

using testing::runPendingEvents;
using testing::showWindow;

TEST(RichEdits, TakeColouredRunsAndPicturesAndRefuseWhatIsNoPicture)
{
    const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"), QSize(900, 700));
    auto* edit = window->find<RichEditUI>(QStringLiteral("PreviewEdit"));
    ASSERT_NE(edit, nullptr);
    edit->appendText(QStringLiteral("Title:\n"), QColor(0xF3, 0x73, 0x02));
    edit->appendText(QStringLiteral("    body"));
    EXPECT_EQ(edit->text(), QStringLiteral("Title:\n    body"));
    QTextCursor cursor(edit->document());
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0xF3, 0x73, 0x02));

    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("tmp.jpg"));
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(photo, "JPG"));
    const QSize shown = edit->insertPicture(photo);
    EXPECT_GT(shown.width(), 2);
    EXPECT_LE(shown.width(), 300);

    const QString notPicture = folder.filePath(QStringLiteral("tmp.wav"));
    QFile text(notPicture);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("RIFF");
    text.close();
    EXPECT_TRUE(edit->insertPicture(notPicture).isEmpty());
    EXPECT_TRUE(edit->insertPicture(folder.filePath(QStringLiteral("absent.jpg"))).isEmpty());
    edit->clearContent();
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST(WebBrowsers, ShowALocalPageAndPrintIt)
{
    const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"));
    auto* browser = window->find<WebBrowserUI>(QStringLiteral("WebPage"));
    ASSERT_NE(browser, nullptr);
    QTemporaryDir folder;
    const QString page = folder.filePath(QStringLiteral("page"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><p><span>Name:</span>Ann</p></body></html>");
    file.close();
    browser->navigate(QStringLiteral("about:blank"));
    browser->navigate(page);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Name:Ann")));

    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("page.pdf")));
    browser->printTo(printer);
    QFile pdf(folder.filePath(QStringLiteral("page.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));

    // A page that is not there shows nothing and breaks nothing.
    browser->navigate(folder.filePath(QStringLiteral("missing")));
    EXPECT_EQ(browser->location(), folder.filePath(QStringLiteral("missing")));
}

TEST(GifButtons, PlayStopAndShowNothingForAMissingAnimation)
{
    const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"));
    auto* gif = window->find<CButtonGifUI>(QStringLiteral("BtnGif"));
    ASSERT_NE(gif, nullptr);
    EXPECT_FALSE(gif->isPlaying());
    gif->play();
    EXPECT_TRUE(gif->isPlaying());
    gif->stop();
    EXPECT_FALSE(gif->isPlaying());
    gif->setGif(QStringLiteral("DeviceScanning.gif"));
    EXPECT_EQ(gif->frameCount(), 24);
    ::testing::internal::CaptureStderr();
    gif->setGif(QStringLiteral("print_loading.gif"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("print_loading.gif"), std::string::npos);
    EXPECT_FALSE(gif->hasAnimation());
    gif->play();
    EXPECT_FALSE(gif->isPlaying());
    EXPECT_FALSE(gif->grab().isNull());
}

TEST(Paginations, ChoosePagesAndSayWhichOne)
{
    class Recorder : public WindowImplBase
    {
    public:
        std::vector<std::pair<qint64, qint64>> pages;

    protected:
        void notify(const Notification& notification) override
        {
            if (notification.type == events::itemSelect) {
                pages.emplace_back(notification.wParam, notification.lParam);
            }
        }
    };
    Recorder window;
    window.create(QStringLiteral("xml/TestWindow.xml"), QSize(900, 700));
    window.show();
    auto* pager = window.find<CPaginationUI>(QStringLiteral("Pager"));
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(pager->pageCount(), 5);
    pager->choosePage(3);
    pager->choosePage(3);
    pager->choosePage(9);
    for (const auto& [page, box] : pager->buttons()) {
        if (page == -2) {
            QTest::mouseClick(pager, Qt::LeftButton, {}, box.center());
        }
    }
    const std::vector<std::pair<qint64, qint64>> expected = {{3, 0}, {4, 3}};
    EXPECT_EQ(window.pages, expected);
    pager->setPageCount(2);
    EXPECT_EQ(pager->currentPage(), 1);
}

TEST(LabelExs, GrowToTheHeightTheirTextNeeds)
{
    const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"));
    auto* label = window->find<CLabelExUI>(QStringLiteral("LblWrap"));
    ASSERT_NE(label, nullptr);
    label->setText(QStringLiteral("one"));
    const int oneLine = label->hints().height;
    label->setText(QStringLiteral("a much longer text that needs several lines at this width"));
    EXPECT_GT(label->hints().height, 2 * oneLine);
    EXPECT_EQ(label->neededHeight(100), label->hints().height);
}

TEST(DiskLists, ShowVolumesWithTheirFreeSpace)
{
    EXPECT_EQ(CDiskListUI::spaceText(0, 0), QString());
    EXPECT_EQ(CDiskListUI::spaceText(1536ull << 20, 4ull << 30), QStringLiteral("1.5 GB free of 4.0 GB"));
    const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"));
    auto* disks = window->find<CDiskListUI>(QStringLiteral("Disks"));
    ASSERT_NE(disks, nullptr);
    disks->addDisk(QStringLiteral("Data"), QStringLiteral("/data"), 1ull << 30, 2ull << 30, 9);
    ASSERT_EQ(disks->rowCount(), 1);
    EXPECT_EQ(disks->row(0).cells[1].text, QStringLiteral("/data"));
    EXPECT_EQ(disks->row(0).tag, 9u);
}

TEST(Shadows, FollowTheirWindowWithTheirSettings)
{
    const auto window = showWindow(QStringLiteral("xml/SampleWindow.xml"));
    CWndShadow shadow;
    shadow.setSize(4);
    shadow.setPosition(0, 0);
    shadow.setDarkness(120);
    shadow.setColor(QColor(45, 45, 45));
    shadow.create(*window);
    EXPECT_EQ(shadow.sharpness(), 5);
    window->move(200, 150);
    runPendingEvents();
    EXPECT_EQ(shadow.geometry(), window->frameGeometry().adjusted(-4, -4, 4, 4));
    window->resize(700, 500);
    runPendingEvents();
    EXPECT_EQ(shadow.geometry().size(), QSize(708, 508));
    window->hide();
    runPendingEvents();
    EXPECT_FALSE(shadow.isVisible());

    // Strongest at the edge, none past its size, nothing under the window.
    const QImage image = shadow.render(QSize(100, 60), 5);
    EXPECT_EQ(image.size(), QSize(108, 68));
    const int atEdge = qAlpha(image.pixel(3, 30));
    const int further = qAlpha(image.pixel(1, 30));
    EXPECT_GT(atEdge, further);
    EXPECT_LE(atEdge, 120);
    EXPECT_EQ(qAlpha(image.pixel(50, 30)), 0);
    EXPECT_EQ(shadow.darkness(), 120);
    EXPECT_EQ(shadow.color(), QColor(45, 45, 45));
}

} // namespace
} // namespace lumidex::toolkit
