// The shadow window and its drawing.
#include "toolkit/CWndShadow.h"

#include "toolkit/Compositing.h"
#include "toolkit/WindowImplBase.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>

namespace lumidex::toolkit {

CWndShadow::CWndShadow()
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                  Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The shadow never keeps the program running once the window it follows has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
}

void CWndShadow::setSize(int size)
{
    m_size = std::clamp(size, 0, 40);
    follow();
}

void CWndShadow::setPosition(int xOffset, int yOffset)
{
    m_offset = QPoint(std::clamp(xOffset, -20, 20), std::clamp(yOffset, -20, 20));
    follow();
}

void CWndShadow::setDarkness(int darkness)
{
    m_darkness = std::clamp(darkness, 0, 255);
    update();
}

void CWndShadow::setSharpness(int sharpness)
{
    m_sharpness = std::clamp(sharpness, 1, 20);
    update();
}

void CWndShadow::setColor(const QColor& color)
{
    m_color = color;
    update();
}

bool CWndShadow::isSupported()
{
    // Wayland lets no program place its own windows, so a shadow window could not follow.
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("minimal") && platform != QLatin1String("linuxfb") &&
        !platform.startsWith(QLatin1String("wayland"));
}

void CWndShadow::create(QWidget& parent)
{
    if (m_parent) {
        m_parent->removeEventFilter(this);
    }
    m_parent = &parent;
    if (const auto* window = dynamic_cast<const WindowImplBase*>(&parent)) {
        m_cornerRadius = window->frameSpec().cornerRadius;
    }
    parent.installEventFilter(this);
    follow();
}

QRect CWndShadow::shadowGeometry(const QRect& parentGeometry) const
{
    return parentGeometry.adjusted(-m_size, -m_size, m_size, m_size).translated(m_offset);
}

QImage CWndShadow::render(const QSize& windowSize, int cornerRadius) const
{
    const QSize whole = windowSize + QSize(2 * m_size, 2 * m_size);
    QImage image(whole, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (m_size <= 0 || windowSize.isEmpty()) {
        return image;
    }
    // The distance of each pixel from the window's rounded outline decides its strength:
    // full darkness at the edge, none `size` pixels out, on a curve set by sharpness.
    const QRectF inner(m_size, m_size, windowSize.width(), windowSize.height());
    const qreal radius = std::min<qreal>(cornerRadius, std::min(inner.width(), inner.height()) / 2);
    const qreal exponent = m_sharpness / 2.5;
    for (int y = 0; y < whole.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < whole.width(); ++x) {
            const qreal px = x + 0.5;
            const qreal py = y + 0.5;
            const qreal dx = std::max({inner.left() + radius - px, 0.0, px - (inner.right() - radius)});
            const qreal dy = std::max({inner.top() + radius - py, 0.0, py - (inner.bottom() - radius)});
            const qreal distance = std::hypot(dx, dy) - radius;
            if (distance <= 0) {
                continue; // under the window itself
            }
            const qreal fade = std::clamp(1.0 - distance / (m_size + 0.5), 0.0, 1.0);
            const int alpha = static_cast<int>(std::lround(m_darkness * std::pow(fade, exponent)));
            line[x] = qPremultiply(qRgba(m_color.red(), m_color.green(), m_color.blue(), alpha));
        }
    }
    return image;
}

void CWndShadow::follow()
{
    if (!m_parent || !isSupported() || m_size <= 0) {
        hide();
        return;
    }
    // Without compositing the shadow's see-through pixels would be a black frame.
    const auto* skinned = dynamic_cast<const WindowImplBase*>(m_parent.data());
    const bool composites = skinned == nullptr || skinned->usesCompositing();
    const bool show = composites && m_parent->isVisible() && !m_parent->isMinimized() &&
        !m_parent->isMaximized() && !m_parent->isFullScreen();
    if (!show) {
        hide();
        return;
    }
    setGeometry(shadowGeometry(m_parent->frameGeometry()));
    if (!isVisible()) {
        QWidget::show();
    }
    // Right below the window it follows, and above every other program's window: lowering it
    // to the bottom would hide it behind them. Only the active window is restacked, so that a
    // window in the background is never brought forward by its shadow.
    if (m_parent->isActiveWindow()) {
        raise();
        m_parent->raise();
    }
    update();
}

bool CWndShadow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_parent && event->type() == compositingChangedEvent()) {
        follow();
        return false;
    }
    if (watched == m_parent) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::WindowActivate:
            follow();
            break;
        default:
            break;
        }
    }
    return false;
}

void CWndShadow::paintEvent(QPaintEvent*)
{
    if (!m_parent) {
        return;
    }
    const QSize wanted = m_parent->size() + QSize(2 * m_size, 2 * m_size);
    const auto settings = std::make_tuple(m_size, m_darkness, m_sharpness, m_color.rgba());
    if (m_rendered.size() != wanted || settings != m_renderedWith) {
        m_rendered = render(m_parent->size(), m_cornerRadius);
        m_renderedWith = settings;
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), m_rendered);
}

} // namespace lumidex::toolkit
