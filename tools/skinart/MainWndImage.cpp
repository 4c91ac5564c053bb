// MainWnd.png: the main window's caption band, its title-bar buttons (white glyphs for the blue
// band) and the two big option cards of the home page with their icons.
#include "Art.h"

namespace skinart {

namespace {

void titleGlyph(QPainter& painter, int row, const QRectF& box)
{
    painter.save();
    painter.setPen(glyphPen(Qt::white, 1.6));
    painter.setBrush(Qt::NoBrush);
    const QRectF g = box.adjusted(12, 12, -12, -12);
    switch (row) {
    case 0: // assist: three lines
        for (const qreal y : {g.top() + 1.5, g.center().y(), g.bottom() - 1.5}) {
            painter.drawLine(QPointF(g.left(), y), QPointF(g.right(), y));
        }
        break;
    case 1: // minimise
        painter.drawLine(QPointF(g.left(), g.center().y() + 0.5), QPointF(g.right(), g.center().y() + 0.5));
        break;
    case 2: // maximise
        painter.drawRoundedRect(g.adjusted(0.5, 0.5, -0.5, -0.5), 1.5, 1.5);
        break;
    case 3: // restore
        painter.drawRoundedRect(QRectF(g.left() + 0.5, g.top() + 3.5, g.width() - 3.5, g.height() - 3.5), 1.5,
                                1.5);
        painter.drawLine(QPointF(g.left() + 3.5, g.top() + 0.5), QPointF(g.right() - 0.5, g.top() + 0.5));
        painter.drawLine(QPointF(g.right() - 0.5, g.top() + 0.5), QPointF(g.right() - 0.5, g.bottom() - 3.5));
        break;
    default: // close
        drawCross(painter, g.adjusted(0.5, 0.5, -0.5, -0.5), Qt::white, 1.6);
        break;
    }
    painter.restore();
}

} // namespace

bool writeMainWnd(const QString& folder)
{
    QImage image = blankImage(400, 300);
    QPainter painter(&image);
    prepare(painter);

    // Title-bar buttons: rows assist, minimise, maximise, restore, close; columns normal, hot,
    // pushed.
    for (int row = 0; row < 5; ++row) {
        for (int state = 0; state < 3; ++state) {
            const QRectF box(36 * state, 36 * row, 36, 36);
            if (state > 0) {
                const bool close = row == 4;
                QColor back = close ? palette::red : QColor(255, 255, 255, state == 1 ? 46 : 80);
                if (close && state == 2) {
                    back = palette::red.darker(115);
                }
                roundedBox(painter, box.adjusted(3, 3, -3, -3), 6, back);
            }
            titleGlyph(painter, row, box);
        }
    }

    // Option cards, nine-patch with corners of 10: normal, hot, selected.
    roundedBox(painter, QRectF(200, 0, 60, 60).adjusted(0.5, 0.5, -0.5, -0.5), 10, Qt::white, palette::line);
    roundedBox(painter, QRectF(260, 0, 60, 60).adjusted(0.5, 0.5, -0.5, -0.5), 10, QColor(0xF7, 0xFB, 0xFF),
               palette::blue);
    {
        QLinearGradient fill(QPointF(0, 0), QPointF(0, 60));
        fill.setColorAt(0, palette::blueHot);
        fill.setColorAt(1, palette::blue);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(320.5, 0.5, 59, 59), 10, 10);
    }

    // The caption band: a gentle vertical gradient, stretched across the window.
    {
        QLinearGradient band(QPointF(0, 100), QPointF(0, 190));
        band.setColorAt(0, QColor(0x4A, 0xA3, 0xF7));
        band.setColorAt(1, QColor(0x2F, 0x8B, 0xEC));
        painter.fillRect(QRectF(200, 100, 60, 90), band);
    }

    // Card icons, 48 by 48: device and backup, each in blue and in white.
    drawPhone(painter, QRectF(0, 200, 48, 48), palette::blue, palette::blueTint);
    drawPhone(painter, QRectF(48, 200, 48, 48), Qt::white, palette::blueHot);
    drawBackupDisk(painter, QRectF(96 + 4, 204, 40, 40), palette::blue, palette::green);
    drawBackupDisk(painter, QRectF(144 + 4, 204, 40, 40), Qt::white, palette::green);
    painter.end();
    return image.save(folder + QStringLiteral("/MainWnd.png"));
}

} // namespace skinart
