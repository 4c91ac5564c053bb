// logo.png, the deleted-only switch (optionOff.png, optionOn.png: the track and the knob; the
// window writes its state in the page's language over them) and the five message-box
// icons in MessageBox/.
#include "Art.h"

namespace skinart {

namespace {

// Draws a white rounded tile with the phone at its upper left, then a green badge with a white
// downward arrow over the lower right corner, and returns whether the save succeeded.
bool writeLogo(const QString& folder)
{
    QImage image = blankImage(28, 28);
    QPainter painter(&image);
    prepare(painter);
    roundedBox(painter, QRectF(1, 1, 26, 26), 7, Qt::white);
    drawPhone(painter, QRectF(3, 3, 20, 22), palette::blue, palette::blueTint);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // This white disc of 13 is centred on the same point (20, 20) as the green disc of 10, so a
    // 1.5 px white ring separates the badge from the phone beneath it.
    painter.drawEllipse(QRectF(13.5, 13.5, 13, 13));
    painter.setBrush(palette::green);
    painter.drawEllipse(QRectF(15, 15, 10, 10));
    painter.setPen(glyphPen(Qt::white, 1.4));
    // The shaft runs from 17.5 to the tip at 22.5, and each head stroke goes 2 px back and 2 px to
    // the side from the tip.
    painter.drawLine(QPointF(20, 17.5), QPointF(20, 22.5));
    painter.drawLine(QPointF(20, 22.5), QPointF(18, 20.5));
    painter.drawLine(QPointF(20, 22.5), QPointF(22, 20.5));
    painter.end();
    return image.save(folder + QStringLiteral("/logo.png"));
}

// Draws one image per state; the track is inset by half a pixel so its 1 px edge stays sharp, and
// a radius of 9, half its height of 18, makes both ends fully round.
bool writeSwitch(const QString& folder, bool on)
{
    QImage image = blankImage(78, 19);
    QPainter painter(&image);
    prepare(painter);
    const QRectF track(0.5, 0.5, 77, 18);
    roundedBox(painter, track, 9, on ? palette::blue : QColor(0xD5, 0xDB, 0xE3));
    // The knob is 15 wide, so the off knob at x 3 and the on knob at x 60 (ending at 75 of 78)
    // leave the same 3 px gap to either end.
    const QRectF knob = on ? QRectF(60, 2, 15, 15) : QRectF(3, 2, 15, 15);
    painter.setPen(Qt::NoPen);
    // The shadow is the knob shifted 0.8 px down in translucent black, drawn first so the white
    // knob covers all of it but a sliver at the bottom.
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawEllipse(knob.translated(0, 0.8));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
    painter.end();
    return image.save(folder + (on ? QStringLiteral("/optionOn.png") : QStringLiteral("/optionOff.png")));
}

// '!' gives a triangle, while any other mark gives a disc with a cross for 'x', a tick for 'v', an
// i for 'i' and a question mark otherwise; the file goes into MessageBox/, which must already
// exist.
bool writeBoxIcon(const QString& folder, const QString& name, const QColor& color, char mark)
{
    QImage image = blankImage(40, 40);
    QPainter painter(&image);
    prepare(painter);
    painter.setPen(Qt::NoPen);
    if (mark == '!') {
        // Warning: a rounded triangle.
        QPainterPath triangle;
        triangle.moveTo(20, 4);
        triangle.lineTo(37, 34);
        triangle.lineTo(3, 34);
        triangle.closeSubpath();
        // A 5 px round-joined stroke over the filled path rounds the corners and adds 2.5 px
        // outside the vertices, so the triangle spans x 0.5 to 39.5.
        painter.setPen(QPen(color, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(color);
        painter.drawPath(triangle);
        painter.setPen(glyphPen(Qt::white, 3.2));
        painter.drawLine(QPointF(20, 14), QPointF(20, 24));
        painter.drawPoint(QPointF(20, 30));
    } else {
        // The lighter 40 px disc shows as a 4 px halo around the 32 px coloured disc drawn next.
        painter.setBrush(color.lighter(185));
        painter.drawEllipse(QRectF(0, 0, 40, 40));
        painter.setBrush(color);
        painter.drawEllipse(QRectF(4, 4, 32, 32));
        painter.setPen(glyphPen(Qt::white, 3));
        switch (mark) {
        case 'x':
            drawCross(painter, QRectF(14, 14, 12, 12), Qt::white, 3);
            break;
        case 'v':
            drawTick(painter, QRectF(12, 13, 16, 14), Qt::white, 3);
            break;
        case 'i':
            painter.drawLine(QPointF(20, 18), QPointF(20, 28));
            painter.drawPoint(QPointF(20, 12.5));
            break;
        default: {
            // The first curve forms the hook from (15.5, 16) over to (24.5, 16), and the second
            // curls down to the stem end at (20, 23.5); the brush is cleared so the open path is
            // not filled.
            QPainterPath question;
            question.moveTo(15.5, 16);
            question.cubicTo(15.5, 10.5, 24.5, 10.5, 24.5, 16);
            question.cubicTo(24.5, 19.5, 20, 19.5, 20, 23.5);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(question);
            painter.drawPoint(QPointF(20, 28.5));
            break;
        }
        }
    }
    painter.end();
    return image.save(folder + QStringLiteral("/MessageBox/") + name);
}

} // namespace

bool writeSmallPictures(const QString& folder)
{
    // The && chain stops at the first failing save and returns false, so later pictures are not
    // drawn.
    return writeLogo(folder) && writeSwitch(folder, false) && writeSwitch(folder, true) &&
        writeBoxIcon(folder, QStringLiteral("error.png"), palette::red, 'x') &&
        writeBoxIcon(folder, QStringLiteral("confirmation.png"), palette::green, 'v') &&
        writeBoxIcon(folder, QStringLiteral("information.png"), palette::blue, 'i') &&
        writeBoxIcon(folder, QStringLiteral("question.png"), palette::violet, '?') &&
        writeBoxIcon(folder, QStringLiteral("warning.png"), palette::amber, '!');
}

} // namespace skinart
