// The drawing helpers and line glyphs that every skin picture is made of.
#include "Art.h"

namespace skinart {

// Premultiplied ARGB filled with transparent pixels, so every picture starts from a clear
// background.
QImage blankImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Turns on antialiasing and smooth pixmap scaling for the painter it is given.
void prepare(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

// An invalid QColor disables the fill or the outline. When an outline is drawn, the shape shrinks
// by half the pen width so the stroke stays inside box: a 100×40 box with width 4 is drawn as a
// 96×36 rectangle at (2, 2). save/restore leave the caller's pen and brush untouched.
void roundedBox(QPainter& painter, const QRectF& box, qreal radius, const QColor& fill, const QColor& outline,
                qreal outlineWidth)
{
    painter.save();
    QRectF shape = box;
    if (outline.isValid()) {
        const qreal half = outlineWidth / 2;
        shape = box.adjusted(half, half, -half, -half);
        painter.setPen(QPen(outline, outlineWidth));
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(shape, radius, radius);
    painter.restore();
}

QPen glyphPen(const QColor& color, qreal width)
{
    // Round caps and joins keep line ends and corners soft at every glyph size.
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

namespace {

// Maps the unit square (0..1) onto `box`.
QPointF at(const QRectF& box, qreal x, qreal y)
{
    return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
}

// Maps two unit-square corners onto box. For box (10, 20, 100×50), part 0.1, 0.2, 0.9, 0.8 spans
// (20, 30) to (100, 60).
QRectF part(const QRectF& box, qreal left, qreal top, qreal right, qreal bottom)
{
    return QRectF(at(box, left, top), at(box, right, bottom));
}

} // namespace

// Every stroke width and corner radius scales with box.width(), so the glyph looks the same at any
// size. Three lines form the viewfinder bump above the body, and a circle forms the lens.
void drawCamera(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(glyphPen(color, box.width() / 11));
    painter.setBrush(Qt::NoBrush);
    QPainterPath body;
    body.addRoundedRect(part(box, 0.08, 0.28, 0.92, 0.84), box.width() * 0.1, box.width() * 0.1);
    painter.drawPath(body);
    painter.drawLine(at(box, 0.34, 0.28), at(box, 0.40, 0.16));
    painter.drawLine(at(box, 0.40, 0.16), at(box, 0.60, 0.16));
    painter.drawLine(at(box, 0.60, 0.16), at(box, 0.66, 0.28));
    painter.drawEllipse(QRectF(at(box, 0.33, 0.38), at(box, 0.67, 0.72)));
    painter.restore();
}

// Three overlapping circles plus a base rectangle make the cloud. simplified() merges them into
// one outline, so the overlaps are filled instead of cancelling out under the path's default
// odd-even fill.
void drawCloud(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    QPainterPath cloud;
    cloud.addEllipse(QRectF(at(box, 0.10, 0.42), at(box, 0.44, 0.76)));
    cloud.addEllipse(QRectF(at(box, 0.26, 0.22), at(box, 0.70, 0.66)));
    cloud.addEllipse(QRectF(at(box, 0.54, 0.38), at(box, 0.90, 0.74)));
    cloud.addRoundedRect(part(box, 0.26, 0.52, 0.74, 0.76), 1, 1);
    painter.drawPath(cloud.simplified());
    painter.restore();
}

// The hills are an open polyline drawn with no brush, so only the stroke shows. The sun is then
// filled with the pen turned off.
void drawPicture(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(glyphPen(color, box.width() / 11));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(part(box, 0.10, 0.16, 0.90, 0.84), box.width() * 0.08, box.width() * 0.08);
    QPainterPath hills;
    hills.moveTo(at(box, 0.16, 0.76));
    hills.lineTo(at(box, 0.40, 0.48));
    hills.lineTo(at(box, 0.56, 0.64));
    hills.lineTo(at(box, 0.66, 0.54));
    hills.lineTo(at(box, 0.84, 0.76));
    painter.drawPath(hills);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(at(box, 0.60, 0.26), at(box, 0.74, 0.40)));
    painter.restore();
}

// The triangle is both stroked, with a thinner pen than the frame, and filled, so its corners come
// out rounded.
void drawPlay(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(glyphPen(color, box.width() / 11));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(part(box, 0.10, 0.16, 0.90, 0.84), box.width() * 0.08, box.width() * 0.08);
    QPainterPath triangle;
    triangle.moveTo(at(box, 0.42, 0.34));
    triangle.lineTo(at(box, 0.66, 0.50));
    triangle.lineTo(at(box, 0.42, 0.66));
    triangle.closeSubpath();
    painter.setPen(glyphPen(color, box.width() / 14));
    painter.setBrush(color);
    painter.drawPath(triangle);
    painter.restore();
}

void drawSound(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(glyphPen(color, box.width() / 10));
    // Bars of a sound wave, tallest in the middle.
    const qreal heights[] = {0.24, 0.46, 0.68, 0.46, 0.24};
    // Bar centres fall at x = 0.18, 0.34, 0.50, 0.66 and 0.82, and each bar is centred vertically
    // on 0.5.
    for (int index = 0; index < 5; ++index) {
        const qreal x = 0.18 + 0.16 * index;
        painter.drawLine(at(box, x, 0.5 - heights[index] / 2), at(box, x, 0.5 + heights[index] / 2));
    }
    painter.restore();
}

// A solid inner ring, then a dotted outer ring using the same width, then a filled centre dot
// drawn last so it sits on top.
void drawLiveRings(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(glyphPen(color, box.width() / 12));
    painter.drawEllipse(QRectF(at(box, 0.30, 0.30), at(box, 0.70, 0.70)));
    QPen dotted = glyphPen(color, box.width() / 12);
    dotted.setStyle(Qt::DotLine);
    painter.setPen(dotted);
    painter.drawEllipse(QRectF(at(box, 0.08, 0.08), at(box, 0.92, 0.92)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(at(box, 0.42, 0.42), at(box, 0.58, 0.58)));
    painter.restore();
}

void drawBubble(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    QPainterPath bubble;
    bubble.addRoundedRect(part(box, 0.10, 0.16, 0.90, 0.70), box.width() * 0.18, box.width() * 0.18);
    QPainterPath tail;
    tail.moveTo(at(box, 0.26, 0.62));
    tail.lineTo(at(box, 0.22, 0.86));
    tail.lineTo(at(box, 0.46, 0.66));
    tail.closeSubpath();
    // united() joins the bubble and its overlapping tail into a single outline, so the shared area
    // is filled once.
    painter.drawPath(bubble.united(tail));
    painter.restore();
}

// Builds the clip as one open path. After the path is built, the translate–rotate–translate steps
// turn the painter 20° clockwise about the box centre, and restore() undoes the rotation for the
// caller.
void drawPaperclip(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(glyphPen(color, box.width() / 11));
    painter.setBrush(Qt::NoBrush);
    QPainterPath clip;
    clip.moveTo(at(box, 0.62, 0.34));
    clip.lineTo(at(box, 0.62, 0.70));
    // QPainterPath::arcTo takes degrees, and a negative sweep runs clockwise; this arc forms the
    // clip's lower bend.
    clip.arcTo(part(box, 0.36, 0.56, 0.62, 0.84), 0, -180);
    clip.lineTo(at(box, 0.36, 0.26));
    clip.arcTo(part(box, 0.36, 0.10, 0.74, 0.42), 180, -180);
    clip.lineTo(at(box, 0.74, 0.70));
    painter.translate(box.center());
    painter.rotate(20);
    painter.translate(-box.center());
    painter.drawPath(clip);
    painter.restore();
}

void drawPerson(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(at(box, 0.34, 0.14), at(box, 0.66, 0.46)));
    QPainterPath shoulders;
    shoulders.moveTo(at(box, 0.16, 0.86));
    // Both control points sit at 0.56, pulling the closed curve up into rounded shoulders between
    // 0.16 and 0.84.
    shoulders.cubicTo(at(box, 0.16, 0.56), at(box, 0.84, 0.56), at(box, 0.84, 0.86));
    shoulders.closeSubpath();
    painter.drawPath(shoulders);
    painter.restore();
}

void drawHandset(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    QPainterPath handset;
    // Outlines the handset as one filled path. The last cubic ends back at the start point, so the
    // shape closes without closeSubpath.
    handset.moveTo(at(box, 0.22, 0.14));
    handset.lineTo(at(box, 0.38, 0.14));
    handset.lineTo(at(box, 0.46, 0.34));
    handset.lineTo(at(box, 0.36, 0.44));
    handset.cubicTo(at(box, 0.42, 0.56), at(box, 0.46, 0.60), at(box, 0.56, 0.64));
    handset.lineTo(at(box, 0.66, 0.54));
    handset.lineTo(at(box, 0.86, 0.62));
    handset.lineTo(at(box, 0.86, 0.78));
    handset.cubicTo(at(box, 0.86, 0.86), at(box, 0.80, 0.88), at(box, 0.72, 0.86));
    handset.cubicTo(at(box, 0.40, 0.80), at(box, 0.20, 0.60), at(box, 0.14, 0.28));
    handset.cubicTo(at(box, 0.12, 0.20), at(box, 0.16, 0.14), at(box, 0.22, 0.14));
    painter.drawPath(handset);
    painter.restore();
}

void drawNote(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(glyphPen(color, box.width() / 11));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(part(box, 0.18, 0.10, 0.82, 0.90), box.width() * 0.08, box.width() * 0.08);
    for (const qreal y : {0.34, 0.52, 0.70}) {
        // The first two lines reach x = 0.68, and the line at y = 0.70 stops at 0.54, making it
        // shorter.
        painter.drawLine(at(box, 0.32, y), at(box, y < 0.6 ? 0.68 : 0.54, y));
    }
    painter.restore();
}

void drawFolder(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    // The back tab is drawn first in a darker shade (darker(112)), and the front panel painted
    // after it covers its lower part.
    painter.setBrush(color.darker(112));
    QPainterPath back;
    back.moveTo(at(box, 0.06, 0.24));
    back.lineTo(at(box, 0.40, 0.24));
    back.lineTo(at(box, 0.50, 0.34));
    back.lineTo(at(box, 0.94, 0.34));
    back.lineTo(at(box, 0.94, 0.84));
    back.lineTo(at(box, 0.06, 0.84));
    back.closeSubpath();
    painter.drawPath(back);
    painter.setBrush(color);
    painter.drawRoundedRect(part(box, 0.06, 0.40, 0.94, 0.86), box.width() * 0.06, box.width() * 0.06);
    painter.restore();
}

void drawVoicemail(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(glyphPen(color, box.width() / 10));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(at(box, 0.06, 0.34), at(box, 0.38, 0.66)));
    painter.drawEllipse(QRectF(at(box, 0.62, 0.34), at(box, 0.94, 0.66)));
    // The circles are centred at x = 0.22 and 0.78 and share the bottom edge y = 0.66, so this
    // line joins their lowest points.
    painter.drawLine(at(box, 0.22, 0.66), at(box, 0.78, 0.66));
    painter.restore();
}

void drawChecklist(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(glyphPen(color, box.width() / 11));
    painter.setBrush(Qt::NoBrush);
    for (const qreal y : {0.30, 0.70}) {
        painter.drawEllipse(QRectF(at(box, 0.06, y - 0.15), at(box, 0.36, y + 0.15)));
        painter.drawLine(at(box, 0.50, y), at(box, 0.94, y));
    }
    // Restores the painter before drawTick, which saves and restores on its own. The tick box (y
    // 0.21–0.39) sits inside the top circle only (y 0.15–0.45).
    painter.restore();
    drawTick(painter, part(box, 0.12, 0.21, 0.30, 0.39), color, box.width() / 12);
}

void drawCalendar(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(glyphPen(color, box.width() / 11));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(part(box, 0.10, 0.18, 0.90, 0.88), box.width() * 0.08, box.width() * 0.08);
    painter.drawLine(at(box, 0.10, 0.38), at(box, 0.90, 0.38));
    painter.drawLine(at(box, 0.32, 0.08), at(box, 0.32, 0.26));
    painter.drawLine(at(box, 0.68, 0.08), at(box, 0.68, 0.26));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const qreal y : {0.54, 0.72}) {
        for (const qreal x : {0.30, 0.50, 0.70}) {
            // Draws a 2 × 3 grid of day dots, each with a radius of 5.5% of the box width.
            painter.drawEllipse(at(box, x, y), box.width() * 0.055, box.width() * 0.055);
        }
    }
    painter.restore();
}

void drawMicrophone(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(part(box, 0.36, 0.06, 0.64, 0.58), box.width() * 0.14, box.width() * 0.14);
    painter.setPen(glyphPen(color, box.width() / 11));
    painter.setBrush(Qt::NoBrush);
    // QPainter::drawArc takes sixteenths of a degree, measured counter-clockwise from three
    // o'clock. Starting at 180° and sweeping 180° passes through six o'clock, forming the U-shaped
    // cradle under the capsule.
    painter.drawArc(part(box, 0.22, 0.20, 0.78, 0.72), 180 * 16, 180 * 16);
    painter.drawLine(at(box, 0.50, 0.72), at(box, 0.50, 0.90));
    painter.drawLine(at(box, 0.34, 0.90), at(box, 0.66, 0.90));
    painter.restore();
}

void drawCompass(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(glyphPen(color, box.width() / 11));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(part(box, 0.06, 0.06, 0.94, 0.94));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    QPainterPath needle;
    // The needle is a diamond pointing from the upper right to the lower left, with its waist at
    // (0.44, 0.44)–(0.56, 0.56).
    needle.moveTo(at(box, 0.72, 0.28));
    needle.lineTo(at(box, 0.56, 0.56));
    needle.lineTo(at(box, 0.28, 0.72));
    needle.lineTo(at(box, 0.44, 0.44));
    needle.closeSubpath();
    painter.drawPath(needle);
    painter.restore();
}

void drawDocument(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(glyphPen(color, box.width() / 11));
    painter.setBrush(Qt::NoBrush);
    QPainterPath page;
    page.moveTo(at(box, 0.20, 0.08));
    page.lineTo(at(box, 0.58, 0.08));
    page.lineTo(at(box, 0.80, 0.30));
    page.lineTo(at(box, 0.80, 0.92));
    page.lineTo(at(box, 0.20, 0.92));
    page.closeSubpath();
    painter.drawPath(page);
    // These two lines draw the folded corner's crease, matching the page outline's cut from (0.58,
    // 0.08) to (0.80, 0.30).
    painter.drawLine(at(box, 0.58, 0.08), at(box, 0.58, 0.30));
    painter.drawLine(at(box, 0.58, 0.30), at(box, 0.80, 0.30));
    for (const qreal y : {0.50, 0.70}) {
        painter.drawLine(at(box, 0.34, y), at(box, 0.66, y));
    }
    painter.restore();
}

// The body is centred horizontally and takes 48% of the box width. The screen is inset 9% at each
// side, 8% at the top and 10% at the bottom. The home button sits in the bottom margin, and the
// speaker slot is drawn in the body colour across the screen's top edge.
void drawPhone(QPainter& painter, const QRectF& box, const QColor& body, const QColor& screen)
{
    painter.save();
    const QRectF frame = part(box, 0.26, 0.06, 0.74, 0.94);
    roundedBox(painter, frame, frame.width() * 0.18, body);
    roundedBox(painter,
               frame.adjusted(frame.width() * 0.09, frame.height() * 0.08, -frame.width() * 0.09,
                              -frame.height() * 0.1),
               frame.width() * 0.08, screen);
    painter.setPen(Qt::NoPen);
    painter.setBrush(screen);
    painter.drawEllipse(QPointF(frame.center().x(), frame.bottom() - frame.height() * 0.05),
                        frame.width() * 0.04, frame.width() * 0.04);
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(frame.center().x() - frame.width() * 0.14,
                                   frame.top() + frame.height() * 0.08, frame.width() * 0.28,
                                   frame.height() * 0.03),
                            1, 1);
    painter.restore();
}

void drawBackupDisk(QPainter& painter, const QRectF& box, const QColor& color, const QColor& accent)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    // Three stacked disk slices with a round arrow in front: "a copy kept safe".
    for (int slice = 2; slice >= 0; --slice) {
        const QRectF disk = part(box, 0.14, 0.16 + slice * 0.18, 0.86, 0.42 + slice * 0.18);
        painter.setBrush(slice == 0 ? color : color.darker(100 + slice * 12));
        painter.drawRoundedRect(disk, disk.height() * 0.45, disk.height() * 0.45);
    }
    const QRectF ring = part(box, 0.50, 0.50, 0.96, 0.96);
    painter.setBrush(Qt::white);
    // A white disc 3% of the box width larger than the accent disc leaves a white border around
    // the badge.
    painter.drawEllipse(
        ring.adjusted(-box.width() * 0.03, -box.width() * 0.03, box.width() * 0.03, box.width() * 0.03));
    painter.setBrush(accent);
    painter.drawEllipse(ring);
    painter.setPen(glyphPen(Qt::white, box.width() * 0.045));
    painter.setBrush(Qt::NoBrush);
    const QRectF arc =
        ring.adjusted(ring.width() * 0.25, ring.height() * 0.25, -ring.width() * 0.25, -ring.height() * 0.25);
    // Starts at twelve o'clock and sweeps 270° counter-clockwise, leaving a gap in the upper-right
    // quarter. The two lines below draw the arrowhead at the arc's top point.
    painter.drawArc(arc, 90 * 16, 270 * 16);
    const QPointF tip(arc.center().x(), arc.top());
    painter.drawLine(tip, tip + QPointF(-arc.width() * 0.3, -arc.height() * 0.2));
    painter.drawLine(tip, tip + QPointF(-arc.width() * 0.3, arc.height() * 0.25));
    painter.restore();
}

void drawLock(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setPen(glyphPen(color, box.width() / 8));
    painter.setBrush(Qt::NoBrush);
    // The upper half-ellipse forms the shackle, and the side lines extend it down. The body drawn
    // last covers the shackle's lower ends.
    painter.drawArc(part(box, 0.28, 0.08, 0.72, 0.62), 0, 180 * 16);
    painter.drawLine(at(box, 0.28, 0.35), at(box, 0.28, 0.48));
    painter.drawLine(at(box, 0.72, 0.35), at(box, 0.72, 0.48));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(part(box, 0.16, 0.44, 0.84, 0.94), box.width() * 0.1, box.width() * 0.1);
    painter.restore();
}

void drawCross(QPainter& painter, const QRectF& box, const QColor& color, qreal width)
{
    painter.save();
    painter.setPen(glyphPen(color, width));
    // Diagonals run corner to corner of box, so the cross fills box exactly, apart from the round
    // caps.
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
    painter.restore();
}

void drawTick(QPainter& painter, const QRectF& box, const QColor& color, qreal width)
{
    painter.save();
    painter.setPen(glyphPen(color, width));
    QPainterPath tick;
    // Coordinates are in box units: a short stroke down to (0.40, 0.80), then a long one up to the
    // right.
    tick.moveTo(at(box, 0.10, 0.52));
    tick.lineTo(at(box, 0.40, 0.80));
    tick.lineTo(at(box, 0.90, 0.22));
    painter.drawPath(tick);
    painter.restore();
}

} // namespace skinart
