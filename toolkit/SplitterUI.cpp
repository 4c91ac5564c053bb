// Dragging the strip and keeping the target's width within the room of its layout.
#include "toolkit/SplitterUI.h"

#include <QApplication>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace lumidex::toolkit {

SplitterUI::SplitterUI(QWidget* parent)
    : VerticalLayoutUI(parent)
{
    setCursor(Qt::SplitHCursor);
}

bool SplitterUI::applyAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("target")) {
        m_targetName = value.trimmed();
        return !m_targetName.isEmpty();
    }
    return VerticalLayoutUI::applyAttribute(name, value);
}

void SplitterUI::finishBuilding()
{
    VerticalLayoutUI::finishBuilding();
    watchChildren();
    if (parentWidget() != nullptr) {
        parentWidget()->installEventFilter(this);
    }
}

void SplitterUI::watchChildren()
{
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
        // The whole strip drags; its cursor says so.
        child->setCursor(Qt::SplitHCursor);
    }
}

Control* SplitterUI::target() const
{
    const ContainerUI* layout = parentContainer();
    if (layout == nullptr || m_targetName.isEmpty()) {
        return nullptr;
    }
    for (Control* item : layout->items()) {
        if (item->name() == m_targetName) {
            return item;
        }
    }
    return nullptr;
}

int SplitterUI::targetWidth() const
{
    const Control* pane = target();
    return pane != nullptr ? pane->widget().width() : 0;
}

int SplitterUI::widestTarget(int parentGrowth) const
{
    const Control* pane = target();
    const ContainerUI* layout = parentContainer();
    if (pane == nullptr || layout == nullptr) {
        return 0;
    }
    // The target may take what the siblings without a fixed width have above their minimum.
    int widest = pane->hints().width + parentGrowth;
    for (const Control* item : layout->items()) {
        if (item != pane && item != this && item->isVisible() && !item->hints().floating &&
            item->hints().width == 0) {
            widest += item->widget().width() - item->hints().minWidth;
        }
    }
    return widest;
}

int SplitterUI::clampedWidth(int wanted, int parentGrowth) const
{
    const Control* pane = target();
    if (pane == nullptr) {
        return 0;
    }
    const LayoutHints& hints = pane->hints();
    int widest = widestTarget(parentGrowth);
    if (hints.maxWidth > 0) {
        widest = std::min(widest, hints.maxWidth);
    }
    return std::max(std::min(wanted, widest), std::max(hints.minWidth, 1));
}

int SplitterUI::setTargetWidth(int wanted)
{
    Control* pane = target();
    if (pane == nullptr) {
        return 0;
    }
    m_wanted = clampedWidth(wanted, 0);
    pane->hints().width = m_wanted;
    if (ContainerUI* layout = parentContainer()) {
        layout->relayout();
    }
    return m_wanted;
}

void SplitterUI::restoreTargetWidth(int wanted)
{
    Control* pane = target();
    if (pane == nullptr) {
        return;
    }
    if (parentWidget() != nullptr && parentWidget()->isVisible()) {
        setTargetWidth(wanted);
        return;
    }
    const LayoutHints& hints = pane->hints();
    m_wanted =
        std::max(hints.maxWidth > 0 ? std::min(wanted, hints.maxWidth) : wanted, std::max(hints.minWidth, 1));
    pane->hints().width = m_wanted;
}

bool SplitterUI::pressed(const QPointF& globalPosition)
{
    const Control* pane = target();
    if (pane == nullptr || !pane->isVisible()) {
        return false;
    }
    m_pressX = globalPosition.x();
    m_widthAtPress = pane->hints().width;
    m_dragging = false;
    return true;
}

bool SplitterUI::moved(const QPointF& globalPosition)
{
    if (!m_pressX) {
        return false;
    }
    const double shift = globalPosition.x() - *m_pressX;
    if (!m_dragging && std::abs(shift) < QApplication::startDragDistance()) {
        return false;
    }
    m_dragging = true;
    // Moving towards the target makes it narrower.
    const ContainerUI* layout = parentContainer();
    const std::vector<Control*> items = layout != nullptr ? layout->items() : std::vector<Control*> {};
    const auto self = std::find(items.begin(), items.end(), static_cast<const Control*>(this));
    const auto pane = std::find(items.begin(), items.end(), target());
    const int step = static_cast<int>(std::lround(shift));
    setTargetWidth(pane > self ? m_widthAtPress - step : m_widthAtPress + step);
    return true;
}

bool SplitterUI::released()
{
    const bool dragged = m_dragging;
    m_pressX.reset();
    m_dragging = false;
    if (dragged) {
        notify(events::splitterMoved, m_wanted);
    }
    return dragged;
}

void SplitterUI::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed(event->globalPosition());
    }
    event->accept();
}

void SplitterUI::mouseMoveEvent(QMouseEvent* event)
{
    moved(event->globalPosition());
    event->accept();
}

void SplitterUI::mouseReleaseEvent(QMouseEvent* event)
{
    released();
    event->accept();
}

bool SplitterUI::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            // A narrower layout takes the room from the target first; a wider one gives back
            // what the user chose.
            const auto* resize = static_cast<QResizeEvent*>(event);
            Control* pane = target();
            if (pane != nullptr && pane->isVisible() && parentWidget()->isVisible() &&
                resize->oldSize().width() > 0) {
                const int wanted = m_wanted > 0 ? m_wanted : pane->hints().width;
                m_wanted = wanted;
                pane->hints().width =
                    clampedWidth(wanted, resize->size().width() - resize->oldSize().width());
            }
        }
        return false;
    }
    auto* child = qobject_cast<QWidget*>(watched);
    if (child == nullptr) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            pressed(static_cast<QMouseEvent*>(event)->globalPosition());
        }
        return false; // the child sees its press: without a drag, the release is its click
    case QEvent::MouseMove: {
        const bool wasDragging = m_dragging;
        if (!moved(static_cast<QMouseEvent*>(event)->globalPosition())) {
            return false;
        }
        if (!wasDragging) {
            // The press became a drag: the child lets go of it, so its release clicks nothing.
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(child, &leave);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        released();
        return false;
    default:
        return false;
    }
}

} // namespace lumidex::toolkit
