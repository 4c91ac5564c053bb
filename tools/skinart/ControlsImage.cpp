// Controls.png: buttons, check boxes, progress bar, pop-up title buttons, list and tree icons,
// chat bubbles and the illustrations of the scan page, each at its fixed region.
#include "Art.h"

#include <iterator>

namespace skinart {

namespace {

// Insets the box by half a pixel so the 1-pixel outline falls on whole pixels inside the cell;
// without an outline colour only the fill is drawn.
void button(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& outline = QColor())
{
    roundedBox(painter, box.adjusted(0.5, 0.5, -0.5, -0.5), 6, fill, outline);
}

// State 0 draws an empty box, state 1 a ticked one and any other value a dash; hot only changes
// colours, and a disabled box takes the disabled colours whatever hot says.
void checkBox(QPainter& painter, const QRectF& box, int state, bool hot, bool enabled)
{
    const QRectF inner = box.adjusted(1, 1, -1, -1);
    if (state == 0) {
        roundedBox(painter, inner, 3, enabled ? QColor(Qt::white) : palette::surface,
                   enabled ? (hot ? palette::blue : QColor(0xA9, 0xB4, 0xC2)) : palette::disabled);
        return;
    }
    // Filled for every state other than 0: blueHot when hot, and the disabled colour when not
    // enabled.
    roundedBox(painter, inner, 3, enabled ? (hot ? palette::blueHot : palette::blue) : palette::disabled);
    if (state == 1) {
        drawTick(painter, inner.adjusted(3, 3.5, -3, -3.5), Qt::white, 1.8);
    } else {
        // save and restore keep the 2-pixel white pen from reaching what is drawn after the box.
        painter.save();
        painter.setPen(glyphPen(Qt::white, 2));
        painter.drawLine(QPointF(inner.left() + 3.5, inner.center().y()),
                         QPointF(inner.right() - 3.5, inner.center().y()));
        painter.restore();
    }
}

void badge(QPainter& painter, const QRectF& box, const QColor& color)
{
    roundedBox(painter, box.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, color);
}

// An 18-pixel badge leaves an 11-pixel glyph square, 3.5 pixels in from each side.
QRectF glyphArea(const QRectF& box)
{
    return box.adjusted(3.5, 3.5, -3.5, -3.5);
}

void categoryIcons(QPainter& painter)
{
    struct Category
    {
        QColor color;
        void (*glyph)(QPainter&, const QRectF&, const QColor&);
    };
    // The array order is the tile order from left to right, and each colour goes with the glyph
    // beside it; the palette::whatsapp entry must stay tenth (index 9) for the handset drawn after
    // the loop.
    const Category categories[] = {
        {palette::blue, drawCamera},
        {QColor(0x33, 0xB5, 0xE5), drawCloud},
        {palette::violet, drawPicture},
        {QColor(0xFF, 0x7A, 0x45), drawPlay},
        {palette::green, drawBubble},
        {QColor(0x14, 0xB8, 0xA6), drawPaperclip},
        {QColor(0x5B, 0x8D, 0xEF), drawPerson},
        {QColor(0x22, 0xC5, 0x5E), drawHandset},
        {palette::amber, drawNote},
        {palette::whatsapp, drawBubble},
        {QColor(0x4F, 0x6B, 0xED), drawVoicemail},
        {palette::orange, drawChecklist},
        {palette::red, drawCalendar},
        {QColor(0xE1, 0x3F, 0x6E), drawMicrophone},
        {QColor(0x1E, 0x88, 0xE5), drawCompass},
        {QColor(0x60, 0x7D, 0x8B), drawDocument},
    };
    for (int index = 0; index < static_cast<int>(std::size(categories)); ++index) {
        // Tiles touch each other 18 pixels apart on the row at y 410, so the 16 entries cover x 1
        // to 289.
        const QRectF box(1 + 18 * index, 410, 18, 18);
        badge(painter, box, categories[index].color);
        categories[index].glyph(painter, glyphArea(box), Qt::white);
    }
    // WhatsApp: a handset inside its bubble.
    drawHandset(painter, QRectF(1 + 18 * 9 + 6.5, 410 + 5.2, 6.5, 6.5), palette::whatsapp);
}

void fileIcons(QPainter& painter)
{
    // File icons stand 27 pixels apart on y 465; the folder is drawn bare, and the others sit on a
    // coloured badge.
    drawFolder(painter, QRectF(2, 465, 18, 18), palette::amber);
    badge(painter, QRectF(29, 465, 18, 18), palette::blue);
    drawPicture(painter, glyphArea(QRectF(29, 465, 18, 18)), Qt::white);
    badge(painter, QRectF(56, 465, 18, 18), QColor(0xFF, 0x7A, 0x45));
    drawPlay(painter, glyphArea(QRectF(56, 465, 18, 18)), Qt::white);
    badge(painter, QRectF(83, 465, 18, 18), palette::violet);
    drawSound(painter, glyphArea(QRectF(83, 465, 18, 18)), Qt::white);
    badge(painter, QRectF(110, 465, 18, 18), palette::blue);
    drawLiveRings(painter, glyphArea(QRectF(110, 465, 18, 18)), Qt::white);
    badge(painter, QRectF(137, 465, 18, 18), QColor(0x60, 0x7D, 0x8B));
    drawDocument(painter, glyphArea(QRectF(137, 465, 18, 18)), Qt::white);
}

void illustrations(QPainter& painter)
{
    // The device and the backup, 55 by 55, beside the result toolbar's remark.
    const QRectF device(0, 505, 55, 55);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::blueTint);
    // Each 55-pixel cell gets a tinted disc 2 pixels in, then its subject inset on top; the disc
    // must be drawn first to stay behind the subject.
    painter.drawEllipse(device.adjusted(2, 2, -2, -2));
    drawPhone(painter, device.adjusted(8, 6, -8, -6), palette::blue, Qt::white);
    const QRectF backup(56, 505, 55, 55);
    painter.setBrush(palette::blueTint);
    painter.drawEllipse(backup.adjusted(2, 2, -2, -2));
    drawBackupDisk(painter, backup.adjusted(10, 10, -10, -10), palette::blue, palette::green);
}

void titleButtons(QPainter& painter)
{
    // Five 30-pixel cells on y 120: a bare grey cross, a cross on red, a cross on a darker red,
    // then a bare grey dash and a dash on the surface grey.
    const QRectF close(0, 120, 30, 30);
    drawCross(painter, close.adjusted(10.5, 10.5, -10.5, -10.5), palette::grey, 1.6);
    roundedBox(painter, QRectF(30, 120, 30, 30).adjusted(2, 2, -2, -2), 5, palette::red);
    drawCross(painter, QRectF(30, 120, 30, 30).adjusted(10.5, 10.5, -10.5, -10.5), Qt::white, 1.6);
    roundedBox(painter, QRectF(60, 120, 30, 30).adjusted(2, 2, -2, -2), 5, palette::red.darker(115));
    drawCross(painter, QRectF(60, 120, 30, 30).adjusted(10.5, 10.5, -10.5, -10.5), Qt::white, 1.6);
    for (int state = 0; state < 2; ++state) {
        // State 0 has no background; state 1 adds the rounded surface and a darker ink for its
        // dash.
        const QRectF box(90 + 30 * state, 120, 30, 30);
        if (state == 1) {
            roundedBox(painter, box.adjusted(2, 2, -2, -2), 5, palette::surface);
        }
        painter.save();
        painter.setPen(glyphPen(state == 1 ? palette::text : palette::grey, 1.6));
        painter.drawLine(QPointF(box.left() + 10.5, box.center().y()),
                         QPointF(box.right() - 10.5, box.center().y()));
        painter.restore();
    }
}

void backupIcons(QPainter& painter)
{
    for (int locked = 0; locked < 2; ++locked) {
        // Two 48 by 26 cells on y 160, a plain disk and a locked one; the lock sits on a white
        // patch 1.5 pixels wider all round so that it stands out from the disk below it.
        const QRectF box(48 * locked, 160, 48, 26);
        const QRectF disk(box.left() + 12, box.top() + 1, 24, 24);
        drawBackupDisk(painter, disk, palette::blue, palette::green);
        if (locked == 1) {
            const QRectF shield(box.left() + 28, box.top() + 10, 14, 15);
            roundedBox(painter, shield.adjusted(-1.5, -1.5, 1.5, 1.5), 4, Qt::white);
            drawLock(painter, shield, palette::orange);
        }
    }
}

void bubbles(QPainter& painter)
{
    // Two 40 by 36 bubble backgrounds on y 200, blue then light grey, with a 12-pixel corner
    // radius.
    roundedBox(painter, QRectF(0, 200, 40, 36).adjusted(0.5, 0.5, -0.5, -0.5), 12, palette::blue);
    roundedBox(painter, QRectF(40, 200, 40, 36).adjusted(0.5, 0.5, -0.5, -0.5), 12, QColor(0xEE, 0xF1, 0xF5));
}

void menuIcons(QPainter& painter)
{
    const QColor ink = palette::grey;
    // Six 14-pixel icon cells 18 pixels apart on y 252, all drawn with one grey 1.4 pen that is
    // set once here and restored at the end.
    const auto box = [](int index) { return QRectF(18 * index + 2, 252, 14, 14); };
    painter.save();
    painter.setPen(glyphPen(ink, 1.4));
    painter.setBrush(Qt::NoBrush);
    // Help: a circled question mark.
    painter.drawEllipse(box(0));
    // Qt arcs count sixteenths of a degree counter-clockwise; starting at 180 degrees (left) with
    // a span of -240 runs clockwise over the top and down the right side, which makes the hook.
    painter.drawArc(QRectF(box(0).center().x() - 2.6, box(0).top() + 3, 5.2, 4.6), 180 * 16, -240 * 16);
    painter.drawLine(QPointF(box(0).center().x() + 0.4, box(0).top() + 7.6),
                     QPointF(box(0).center().x(), box(0).top() + 9));
    painter.drawPoint(QPointF(box(0).center().x(), box(0).bottom() - 2.4));
    // Language: a globe.
    painter.drawEllipse(box(1));
    // The narrowed ellipse, 3.5 pixels in from the left and right, is the globe's meridian.
    painter.drawEllipse(box(1).adjusted(3.5, 0, -3.5, 0));
    painter.drawLine(QPointF(box(1).left(), box(1).center().y()),
                     QPointF(box(1).right(), box(1).center().y()));
    // FAQ: a speech bubble with lines.
    painter.drawRoundedRect(box(2).adjusted(0, 1, 0, -3), 3, 3);
    // The short slanting line below the bubble's bottom left is its tail; the two lines inside it
    // have different lengths.
    painter.drawLine(QPointF(box(2).left() + 3.5, box(2).bottom() - 3),
                     QPointF(box(2).left() + 2.5, box(2).bottom()));
    painter.drawLine(QPointF(box(2).left() + 3.5, box(2).top() + 5),
                     QPointF(box(2).right() - 3.5, box(2).top() + 5));
    painter.drawLine(QPointF(box(2).left() + 3.5, box(2).top() + 8),
                     QPointF(box(2).right() - 5.5, box(2).top() + 8));
    // About: a circled i.
    painter.drawEllipse(box(3));
    painter.drawLine(QPointF(box(3).center().x(), box(3).top() + 6.2),
                     QPointF(box(3).center().x(), box(3).bottom() - 3));
    painter.drawPoint(QPointF(box(3).center().x(), box(3).top() + 3.6));
    // Support: a headset.
    painter.drawArc(box(4).adjusted(1, 0, -1, -3), 0, 180 * 16);
    // Ear pieces: 3 by 6 rounded bars at both ends of the band, reaching down from just above the
    // centre.
    painter.drawRoundedRect(QRectF(box(4).left(), box(4).center().y() - 1, 3, 6), 1, 1);
    painter.drawRoundedRect(QRectF(box(4).right() - 3, box(4).center().y() - 1, 3, 6), 1, 1);
    // Exit: a door with an arrow.
    painter.drawLine(QPointF(box(5).left() + 5, box(5).top()), QPointF(box(5).left(), box(5).top()));
    // The door is three sides of a frame, open on the right, and the arrow leaves it through that
    // side.
    painter.drawLine(QPointF(box(5).left(), box(5).top()), QPointF(box(5).left(), box(5).bottom()));
    painter.drawLine(QPointF(box(5).left(), box(5).bottom()), QPointF(box(5).left() + 5, box(5).bottom()));
    painter.drawLine(QPointF(box(5).left() + 5, box(5).center().y()),
                     QPointF(box(5).right(), box(5).center().y()));
    painter.drawLine(QPointF(box(5).right(), box(5).center().y()),
                     QPointF(box(5).right() - 3.5, box(5).center().y() - 3.5));
    painter.drawLine(QPointF(box(5).right(), box(5).center().y()),
                     QPointF(box(5).right() - 3.5, box(5).center().y() + 3.5));
    painter.restore();
}

void toolbarIcons(QPainter& painter)
{
    // Six 12-pixel cells 16 pixels apart on y 282; the first two are filled shapes, so the pen is
    // set only from the third cell on.
    const auto box = [](int index) { return QRectF(16 * index + 2, 282, 12, 12); };
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::text);
    // Two upright 3-pixel bars, 2 pixels in from each side of the first cell.
    painter.drawRoundedRect(QRectF(box(0).left() + 2, box(0).top(), 3, 12), 1, 1);
    painter.drawRoundedRect(QRectF(box(0).right() - 5, box(0).top(), 3, 12), 1, 1);
    painter.drawRoundedRect(box(1).adjusted(1, 1, -1, -1), 2, 2);
    painter.setPen(glyphPen(palette::text, 1.4));
    painter.setBrush(Qt::NoBrush);
    QPainterPath house;
    // One path holds the roof and the walls as two open strokes, so no line closes them.
    house.moveTo(box(2).left(), box(2).top() + 6);
    house.lineTo(box(2).center().x(), box(2).top());
    house.lineTo(box(2).right(), box(2).top() + 6);
    house.moveTo(box(2).left() + 2, box(2).top() + 5);
    house.lineTo(box(2).left() + 2, box(2).bottom());
    house.lineTo(box(2).right() - 2, box(2).bottom());
    house.lineTo(box(2).right() - 2, box(2).top() + 5);
    painter.drawPath(house);
    // A downward arrow that stops 3 pixels above a line on the cell's bottom edge.
    painter.drawLine(QPointF(box(3).center().x(), box(3).top()),
                     QPointF(box(3).center().x(), box(3).bottom() - 3));
    painter.drawLine(QPointF(box(3).center().x(), box(3).bottom() - 3),
                     QPointF(box(3).left() + 2, box(3).bottom() - 7));
    painter.drawLine(QPointF(box(3).center().x(), box(3).bottom() - 3),
                     QPointF(box(3).right() - 2, box(3).bottom() - 7));
    painter.drawLine(QPointF(box(3).left(), box(3).bottom()), QPointF(box(3).right(), box(3).bottom()));
    // Three stacked rectangles, with the wide rounded one in the middle overlapping the two
    // narrower ones.
    painter.drawRect(QRectF(box(4).left() + 2.5, box(4).top(), 7, 4));
    painter.drawRoundedRect(QRectF(box(4).left(), box(4).top() + 4, 12, 5), 1.5, 1.5);
    painter.drawRect(QRectF(box(4).left() + 2.5, box(4).top() + 7, 7, 5));
    // An arrow pointing left along the middle of the cell.
    painter.drawLine(QPointF(box(5).left() + 1, box(5).center().y()),
                     QPointF(box(5).right(), box(5).center().y()));
    painter.drawLine(QPointF(box(5).left() + 1, box(5).center().y()),
                     QPointF(box(5).left() + 5, box(5).top() + 2));
    painter.drawLine(QPointF(box(5).left() + 1, box(5).center().y()),
                     QPointF(box(5).left() + 5, box(5).bottom() - 2));
    painter.restore();
    // The folder takes a 16-pixel cell at x 96, y 280, outside the 12-pixel grid and after
    // restore, so drawFolder sees the painter as it was before the toolbar icons.
    drawFolder(painter, QRectF(16 * 6, 280, 16, 16), palette::amber);
}

} // namespace

bool writeControls(const QString& folder)
{
    // A 400 by 600 transparent sheet; every region below is drawn at fixed coordinates, which must
    // agree with the region list in toolkit/LAYOUTS.md.
    QImage image = blankImage(400, 600);
    QPainter painter(&image);
    prepare(painter);

    // Primary and secondary buttons, in the states normal, hot, pushed, disabled.
    const QColor primary[] = {palette::blue, palette::blueHot, palette::bluePushed, palette::disabled};
    // The three arrays are read by state (normal, hot, pushed, disabled); each state is a 100 by
    // 32 cell, with primary buttons on y 0 and secondary ones on y 40.
    const QColor secondaryFill[] = {Qt::white, palette::surface, palette::blueTint, palette::surface};
    const QColor secondaryLine[] = {palette::line, palette::blue, palette::blue, palette::line};
    for (int state = 0; state < 4; ++state) {
        button(painter, QRectF(100 * state, 0, 100, 32), primary[state]);
        button(painter, QRectF(100 * state, 40, 100, 32), secondaryFill[state], secondaryLine[state]);
    }
    // Check boxes, then the two option circles.
    checkBox(painter, QRectF(0, 80, 16, 16), 0, false, true);
    // Cells 16 pixels apart on y 80: empty, ticked, dash, hot empty, hot ticked, disabled empty.
    checkBox(painter, QRectF(16, 80, 16, 16), 1, false, true);
    checkBox(painter, QRectF(32, 80, 16, 16), 2, false, true);
    checkBox(painter, QRectF(48, 80, 16, 16), 0, true, true);
    checkBox(painter, QRectF(64, 80, 16, 16), 1, true, true);
    checkBox(painter, QRectF(80, 80, 16, 16), 0, false, false);
    // Option circles: an outlined empty one at x 100, and a blue one at x 116 whose 6-pixel white
    // dot is centred on 124, 88, the same centre as the 15-pixel circle.
    painter.setPen(QPen(QColor(0xA9, 0xB4, 0xC2), 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(100.5, 80.5, 15, 15));
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::blue);
    painter.drawEllipse(QRectF(116.5, 80.5, 15, 15));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(121, 85, 6, 6));
    // Progress track and fill.
    roundedBox(painter, QRectF(0, 100, 100, 8), 4, QColor(0xE6, 0xEA, 0xF0));
    // The track and the fill sit side by side, each 100 by 8, at y 100.
    roundedBox(painter, QRectF(100, 100, 100, 8), 4, palette::blue);

    // Each helper draws its own band: title buttons at y 120, backup icons at 160, bubbles at 200,
    // menu icons at 252 and toolbar icons at 280.
    titleButtons(painter);
    backupIcons(painter);
    bubbles(painter);
    menuIcons(painter);
    toolbarIcons(painter);

    // The mark of deleted records.
    painter.setPen(Qt::NoPen);
    // An orange 14-pixel disc with a white dash across its centre line at y 320.
    painter.setBrush(palette::orange);
    painter.drawEllipse(QRectF(183, 313, 14, 14));
    painter.setPen(glyphPen(Qt::white, 1.8));
    painter.drawLine(QPointF(186.5, 320), QPointF(193.5, 320));

    // List header band: a light surface with a line at the bottom.
    painter.fillRect(QRectF(0, 340, 100, 32), palette::surface);
    // The line is the band's last pixel row, 371, inside the 340..372 band.
    painter.fillRect(QRectF(0, 371, 100, 1), palette::line);

    categoryIcons(painter);
    fileIcons(painter);
    illustrations(painter);
    painter.end();
    // The result only reports whether Controls.png could be saved; the drawing steps report
    // nothing.
    return image.save(folder + QStringLiteral("/Controls.png"));
}

} // namespace skinart
