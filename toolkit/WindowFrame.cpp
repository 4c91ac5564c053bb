// Caption drag, border resize and rounded corners.
#include "toolkit/WindowFrame.h"

#include "toolkit/Control.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace lumidex::toolkit {

namespace {

// Clears the window's pixels outside its rounded outline, after every control has painted.
class CornerOverlay : public QWidget
{
public:
    CornerOverlay(QWidget& window, int radius)
        : QWidget(&window)
        , m_radius(radius)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    void setRadius(int radius) { m_radius = radius; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_radius <= 0) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath inside;
        inside.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(outside.subtracted(inside), Qt::black);
    }

private:
    int m_radius;
};

} // namespace

WindowFrame::WindowFrame(QWidget& window)
    : m_window(window)
{ }

void WindowFrame::setSpec(const WindowFrameSpec& imageSpec)
{
    m_spec = imageSpec;
    if (m_spec.cornerRadius > 0) {
        if (m_corners == nullptr) {
            m_corners = new CornerOverlay(m_window, m_spec.cornerRadius);
        }
        static_cast<CornerOverlay*>(m_corners)->setRadius(m_spec.cornerRadius);
    }
    windowResized();
}

void WindowFrame::windowResized()
{
    if (m_corners != nullptr) {
        const bool square = m_squareCorners || m_window.isMaximized() || m_window.isFullScreen();
        m_corners->setGeometry(m_window.rect());
        m_corners->setVisible(!square);
        m_corners->raise();
    }
}

void WindowFrame::setSquareCorners(bool square)
{
    m_squareCorners = square;
    windowResized();
}

Qt::Edges WindowFrame::edgesAt(const QPoint& point) const
{
    Qt::Edges edges;
    const int border = m_spec.sizeBorder;
    if (border <= 0 || m_window.isMaximized() || m_window.isFullScreen()) {
        return edges;
    }
    const QRect area = m_window.rect();
    if (point.x() < area.left() + border) {
        edges |= Qt::LeftEdge;
    } else if (point.x() > area.right() - border) {
        edges |= Qt::RightEdge;
    }
    if (point.y() < area.top() + border) {
        edges |= Qt::TopEdge;
    } else if (point.y() > area.bottom() - border) {
        edges |= Qt::BottomEdge;
    }
    return edges;
}

bool WindowFrame::isDragSurface(QWidget& receiver) const
{
    for (QWidget* widget = &receiver; widget != nullptr && widget != &m_window;
         widget = widget->parentWidget()) {
        const Control* control = Control::of(widget);
        // Qt's own helpers (scroll bars, viewports) take clicks too.
        if (control == nullptr || control->blocksCaptionDrag()) {
            return false;
        }
    }
    return true;
}

bool WindowFrame::handleMouse(QWidget& receiver, QMouseEvent& event)
{
    const QPoint global = event.globalPosition().toPoint();
    const QPoint local = m_window.mapFromGlobal(global);
    switch (event.type()) {
    case QEvent::MouseButtonPress: {
        if (event.button() != Qt::LeftButton) {
            return false;
        }
        const Qt::Edges edges = edgesAt(local);
        QWindow* handle = m_window.windowHandle();
        if (edges) {
            if (handle == nullptr || !handle->startSystemResize(edges)) {
                m_gesture = Gesture::Resize;
                m_edges = edges;
                m_startGlobal = global;
                m_startGeometry = m_window.geometry();
            }
            return true;
        }
        if (local.y() >= 0 && local.y() < m_spec.captionHeight && isDragSurface(receiver) &&
            !m_window.isMaximized()) {
            if (handle == nullptr || !handle->startSystemMove()) {
                m_gesture = Gesture::Move;
                m_startGlobal = global;
                m_startGeometry = m_window.geometry();
            }
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        if (m_gesture == Gesture::None) {
            return false;
        }
        const QPoint delta = global - m_startGlobal;
        if (m_gesture == Gesture::Move) {
            m_window.move(m_startGeometry.topLeft() + delta);
            return true;
        }
        QRect geometry = m_startGeometry;
        const QSize minimum =
            m_window.minimumSize().expandedTo(QSize(2 * m_spec.sizeBorder + 1, 2 * m_spec.sizeBorder + 1));
        if (m_edges & Qt::LeftEdge) {
            geometry.setLeft(std::min(geometry.left() + delta.x(), geometry.right() - minimum.width() + 1));
        }
        if (m_edges & Qt::RightEdge) {
            geometry.setRight(std::max(geometry.right() + delta.x(), geometry.left() + minimum.width() - 1));
        }
        if (m_edges & Qt::TopEdge) {
            geometry.setTop(std::min(geometry.top() + delta.y(), geometry.bottom() - minimum.height() + 1));
        }
        if (m_edges & Qt::BottomEdge) {
            geometry.setBottom(
                std::max(geometry.bottom() + delta.y(), geometry.top() + minimum.height() - 1));
        }
        m_window.setGeometry(geometry);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_gesture == Gesture::None) {
            return false;
        }
        m_gesture = Gesture::None;
        return true;
    default:
        return false;
    }
}

} // namespace lumidex::toolkit
