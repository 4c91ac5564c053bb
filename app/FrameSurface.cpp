// Showing the video's pictures.
#include "app/FrameSurface.h"

#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace lumidex::app {

FrameSurface::FrameSurface(QWidget* parent)
    : QWidget(parent)
{ }

void FrameSurface::showPicture(const QImage& picture)
{
    m_picture = picture;
    // The repaint is only scheduled; paintEvent draws the new picture.
    update();
}

void FrameSurface::clearPicture()
{
    m_picture = QImage();
    update();
}

// Rounded, not truncated: 401 logical pixels at ratio 1.5 give 601.5, so 602.
QSize FrameSurface::pixelSize() const
{
    const qreal ratio = devicePixelRatioF();
    return {static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio))};
}

void FrameSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_picture.isNull()) {
        return;
    }
    const QSizeF room = QSizeF(size());
    // Letterboxed: a 1920×1080 picture in an 800×600 surface is drawn 800×450, 75 down from the
    // top.
    const QSizeF shown = QSizeF(m_picture.size()).scaled(room, Qt::KeepAspectRatio);
    const QRectF target(QPointF((room.width() - shown.width()) / 2.0, (room.height() - shown.height()) / 2.0),
                        shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture);
}

void FrameSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize pixels = pixelSize();
    // Nothing is reported without a report set or for an empty size.
    if (m_sizeReport && !pixels.isEmpty()) {
        m_sizeReport(pixels.width(), pixels.height());
    }
}

} // namespace lumidex::app
