// Writes screenshots of sample windows into the build folder (screenshots/) for review: each
// window on a light desk with its drop shadow, as the user sees it.
#include "QtTestEnvironment.h"
#include "toolkit/CWndShadow.h"
#include "toolkit/ListUI.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

namespace lumidex::toolkit {
namespace {

using testing::runPendingEvents;
using testing::showWindow;

// The window's picture on a desk-coloured canvas, with the main window's shadow settings.
QImage onDesk(WindowImplBase& window)
{
    CWndShadow shadow;
    shadow.setSize(4);
    shadow.setDarkness(120);
    shadow.setColor(QColor(45, 45, 45));
    // The canvas grows by twice the margin each way, so a 550x200 window gives 598x248.
    const int margin = 24;
    QImage canvas(window.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor(0xE9, 0xEC, 0xF1));
    QPainter painter(&canvas);
    // The shadow is placed 4 pixels up and left of the window, matching its size of 4, so it
    // frames the window evenly. The window is drawn after it, covering the shadow's inner part.
    painter.drawImage(QPoint(margin - 4, margin - 4),
                      shadow.render(window.size(), window.frameSpec().cornerRadius));
    painter.drawPixmap(QPoint(margin, margin), window.grab());
    return canvas;
}

bool save(const QImage& image, const char* name)
{
    const QString folder = QStringLiteral(LUMIDEX_SCREENSHOT_DIR);
    // mkpath creates the folder and any missing parents; save returns false if the file cannot be
    // written, which fails the test.
    QDir().mkpath(folder);
    return image.save(folder + QLatin1Char('/') + QLatin1String(name));
}

TEST(Screenshots, SampleWindowWithAFilledList)
{
    const auto window = showWindow(QStringLiteral("xml/SampleWindow.xml"));
    auto* list = window->find<ListUI>(QStringLiteral("DetailList"));
    ASSERT_NE(list, nullptr);
    const char* files[] = {"DCIM/100APPLE/IMG_0398.JPG", "DCIM/100APPLE/IMG_0399.MOV",
                           "Messages/Ann Smith.html",    "Contacts/contacts.html",
                           "Notes/notes.html",           "Call History/calls.html"};
    int index = 0;
    for (const char* file : files) {
        ListRow row;
        row.cells = {ListCell {}, ListCell {QString::fromLatin1(file), CellStyle::Left, {}},
                     ListCell {QStringLiteral("Success"), CellStyle::Centre, {}}};
        // Rows at index 2 and 5 are unchecked and the rest are checked. Source values are edges,
        // so '29,465,47,483' picks an 18x18 icon, and row 1 takes the icon at x 56.
        row.check = index % 3 == 2 ? CheckState::Unchecked : CheckState::Checked;
        row.cells[1].image =
            parseImageSpec(index == 1 ? QStringLiteral("file='Controls.png' source='56,465,74,483'")
                                      : QStringLiteral("file='Controls.png' source='29,465,47,483'"));
        list->addRow(row);
        ++index;
    }
    ListRow failed;
    failed.cells = {ListCell {},
                    ListCell {QStringLiteral("DCIM/100APPLE/IMG_0400.HEIC"), CellStyle::Left, {}},
                    ListCell {QStringLiteral("No such file or directory"), CellStyle::Centre, {}}};
    failed.textColor = QColor(0xFF, 0, 0);
    failed.check = CheckState::Partial;
    failed.cells[1].image = parseImageSpec(QStringLiteral("file='Controls.png' source='182,312,198,328'"));
    // The failed row goes in first and is painted in red with a partial check. The selection is
    // applied after the insert, so its index counts this row.
    list->insertRow(0, failed);
    list->selectRow(2);
    // Lays out and paints the added rows and the selection before the window is grabbed.
    runPendingEvents();
    EXPECT_TRUE(save(onDesk(*window), "sample_window.png"));
}

TEST(Screenshots, SampleMessageBox)
{
    const auto window = showWindow(QStringLiteral("xml/SampleBox.xml"));
    EXPECT_TRUE(save(onDesk(*window), "sample_message_box.png"));
}

TEST(Screenshots, EveryControlClass)
{
    // A fixed 900x620 size gives every control in the test layout room to show.
    const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"), QSize(900, 620));
    EXPECT_TRUE(save(onDesk(*window), "control_classes.png"));
}

} // namespace
} // namespace lumidex::toolkit
