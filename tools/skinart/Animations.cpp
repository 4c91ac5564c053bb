// The three animations of the scan page: a phone being scanned, a backup being read, and a
// small loading spinner. All on white, the page's background.
#include "Art.h"

#include <cmath>

namespace skinart {

namespace {

constexpr qreal pi = 3.14159265358979;

// Opaque white frames, since writeGif expects frames on an opaque background.
QImage whiteFrame(int size)
{
    QImage frame(size, size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::white);
    return frame;
}

// Rings that grow and fade out behind the subject, `phase` 0..1 through one cycle.
void ripples(QPainter& painter, const QPointF& centre, qreal phase, qreal from, qreal to)
{
    // The two rings run half a cycle apart: at phase 0.25, ring 0 has t 0.25 and ring 1 t 0.75,
    // radii 37 and 51 for from 30 and to 58, and the alpha 0.28 * (1 - t) fades each ring to
    // nothing at its largest.
    for (int ring = 0; ring < 2; ++ring) {
        const qreal t = std::fmod(phase + ring * 0.5, 1.0);
        const qreal radius = from + (to - from) * t;
        QColor color = palette::blue;
        color.setAlphaF(0.28 * (1.0 - t));
        painter.setPen(QPen(color, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, radius, radius);
    }
}

std::vector<QImage> deviceScanning()
{
    std::vector<QImage> frames;
    const int count = 24;
    for (int index = 0; index < count; ++index) {
        // Phase runs 0, 1/24 .. 23/24 and never reaches 1, so the looping GIF shows no doubled
        // frame at its seam.
        const qreal phase = qreal(index) / count;
        QImage frame = whiteFrame(120);
        QPainter painter(&frame);
        prepare(painter);
        ripples(painter, QPointF(60, 60), phase, 30, 58);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette::blueTint);
        painter.drawEllipse(QPointF(60, 60), 34, 34);
        const QRectF phone(32, 20, 56, 80);
        drawPhone(painter, phone, palette::blue, Qt::white);
        // The scan beam sweeps down the screen and back.
        const QRectF screen(46.5, 29, 27, 58);
        // Cosine easing: sweep is 0 at phase 0, 1 at phase 0.5 and back near 0 at the end, so y
        // runs from 32 to 84 inside the 29..87 screen and back.
        const qreal sweep = 0.5 - 0.5 * std::cos(phase * 2 * pi);
        const qreal y = screen.top() + 3 + sweep * (screen.height() - 6);
        QLinearGradient glow(QPointF(0, y - 10), QPointF(0, y));
        glow.setColorAt(0, QColor(0x3C, 0x98, 0xF3, 0));
        glow.setColorAt(1, QColor(0x3C, 0x98, 0xF3, 90));
        // The 10-pixel glow above the line is clipped at the screen top: with y near 32, its
        // rectangle starts at 29 and is only 3 high.
        painter.fillRect(QRectF(screen.left(), std::max(screen.top(), y - 10), screen.width(),
                                y - std::max(screen.top(), y - 10)),
                         glow);
        painter.setPen(glyphPen(palette::blue, 2));
        painter.drawLine(QPointF(screen.left() + 1, y), QPointF(screen.right() - 1, y));
        painter.end();
        frames.push_back(frame);
    }
    return frames;
}

std::vector<QImage> backupScanning()
{
    std::vector<QImage> frames;
    const int count = 24;
    for (int index = 0; index < count; ++index) {
        const qreal phase = qreal(index) / count;
        QImage frame = whiteFrame(120);
        QPainter painter(&frame);
        prepare(painter);
        painter.setPen(QPen(palette::blueTint, 7));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(60, 60), 46, 46);
        QPen arc(palette::blue, 7, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(arc);
        // Qt arcs take sixteenths of a degree, and a negative start runs clockwise: frame 6 (phase
        // 0.25) starts at -90 degrees. The arc spans 100 degrees on the 14..106 box, which matches
        // the ring's radius of 46 around 60, 60.
        const int start = static_cast<int>(-phase * 360 * 16);
        painter.drawArc(QRectF(14, 14, 92, 92), start, 100 * 16);
        drawBackupDisk(painter, QRectF(34, 34, 52, 52), palette::blue, palette::green);
        painter.end();
        frames.push_back(frame);
    }
    return frames;
}

std::vector<QImage> loadingSpinner()
{
    std::vector<QImage> frames;
    const int dots = 12;
    for (int index = 0; index < dots; ++index) {
        QImage frame = whiteFrame(48);
        QPainter painter(&frame);
        prepare(painter);
        painter.setPen(Qt::NoPen);
        for (int dot = 0; dot < dots; ++dot) {
            // Dot 0 sits at the top (minus a quarter turn), and the dots go clockwise on a radius
            // of 16 around the centre of the 48-pixel frame.
            const qreal angle = 2 * pi * dot / dots - pi / 2;
            const int age = (index - dot + dots) % dots; // 0: the leading dot
            QColor color = palette::blue;
            // Opacity falls by 1/8 per step of age and stops at 0.15: age 4 gives 0.5, while age 7
            // would give 0.125 and is held at 0.15.
            color.setAlphaF(std::max(0.15, 1.0 - age / 8.0));
            painter.setBrush(color);
            const qreal radius = age == 0 ? 3.4 : 3.0;
            painter.drawEllipse(QPointF(24 + 16 * std::cos(angle), 24 + 16 * std::sin(angle)), radius,
                                radius);
        }
        painter.end();
        frames.push_back(frame);
    }
    return frames;
}

} // namespace

bool writeAnimations(const QString& folder)
{
    // The && chain stops at the first GIF that cannot be written, so the later ones are not
    // written; the frame delays are 60, 50 and 80 ms.
    return writeGif(folder + QStringLiteral("/DeviceScanning.gif"), deviceScanning(), 60) &&
        writeGif(folder + QStringLiteral("/iTunesScanning.gif"), backupScanning(), 50) &&
        writeGif(folder + QStringLiteral("/loading.gif"), loadingSpinner(), 80);
}

} // namespace skinart
