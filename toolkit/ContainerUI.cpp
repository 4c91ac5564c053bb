// The layout rules of the containers.
#include "toolkit/ContainerUI.h"

#include "toolkit/AttributeValues.h"
#include "toolkit/GuiThread.h"

namespace lumidex::toolkit {

namespace {

int clampTo(int value, int minimum, int maximum)
{
    if (maximum > 0) {
        value = std::min(value, maximum);
    }
    return std::max(value, minimum);
}

} // namespace

ContainerUI::ContainerUI(QWidget* parent, Flow flow)
    : ControlWidget(parent)
    , m_flow(flow)
{ }

bool ContainerUI::applyAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("inset")) {
        const std::optional<QMargins> margins = parseMargins(value);
        m_inset = margins.value_or(m_inset);
        return margins.has_value();
    }
    if (name == QLatin1String("childpadding")) {
        const std::optional<int> padding = parseInt(value);
        if (!padding || *padding < 0) {
            return false;
        }
        m_childPadding = *padding;
        return true;
    }
    if (name == QLatin1String("childalign") || name == QLatin1String("childvalign")) {
        const QString word = value.trimmed().toLower();
        const bool horizontal = name == QLatin1String("childalign");
        const Qt::Alignment keep =
            m_childAlign & (horizontal ? Qt::AlignVertical_Mask : Qt::AlignHorizontal_Mask);
        Qt::Alignment chosen;
        if (horizontal && word == QLatin1String("left")) {
            chosen = Qt::AlignLeft;
        } else if (horizontal && word == QLatin1String("center")) {
            chosen = Qt::AlignHCenter;
        } else if (horizontal && word == QLatin1String("right")) {
            chosen = Qt::AlignRight;
        } else if (!horizontal && word == QLatin1String("top")) {
            chosen = Qt::AlignTop;
        } else if (!horizontal && (word == QLatin1String("center") || word == QLatin1String("vcenter"))) {
            chosen = Qt::AlignVCenter;
        } else if (!horizontal && word == QLatin1String("bottom")) {
            chosen = Qt::AlignBottom;
        } else {
            return false;
        }
        m_childAlign = keep | chosen;
        return true;
    }
    return ControlWidget::applyAttribute(name, value);
}

std::vector<Control*> ContainerUI::items() const
{
    std::vector<Control*> found;
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && !widget->isWindow()) {
            if (Control* control = Control::of(widget)) {
                found.push_back(control);
            }
        }
    }
    return found;
}

Control* ContainerUI::itemAt(int index) const
{
    const std::vector<Control*> all = items();
    if (index < 0 || index >= static_cast<int>(all.size())) {
        return nullptr;
    }
    return all[static_cast<std::size_t>(index)];
}

void ContainerUI::childVisibilityChanged(Control& child)
{
    child.widget().setVisible(child.isVisible());
    relayout();
}

void ContainerUI::resizeEvent(QResizeEvent* event)
{
    ControlWidget::resizeEvent(event);
    relayout();
}

QRect ContainerUI::stackedGeometry(const Control& child, const QRect& inner) const
{
    const LayoutHints& hints = child.hints();
    const QRect room = inner.marginsRemoved(hints.padding);
    const int width = clampTo(hints.width > 0 ? hints.width : room.width(), hints.minWidth, hints.maxWidth);
    const int height =
        clampTo(hints.height > 0 ? hints.height : room.height(), hints.minHeight, hints.maxHeight);
    int x = room.left();
    int y = room.top();
    if (m_childAlign & Qt::AlignHCenter) {
        x += (room.width() - width) / 2;
    } else if (m_childAlign & Qt::AlignRight) {
        x += room.width() - width;
    }
    if (m_childAlign & Qt::AlignVCenter) {
        y += (room.height() - height) / 2;
    } else if (m_childAlign & Qt::AlignBottom) {
        y += room.height() - height;
    }
    return QRect(x, y, width, height);
}

void ContainerUI::relayout()
{
    const QRect inner = rect().marginsRemoved(m_inset);
    std::vector<Control*> flow;
    for (Control* child : items()) {
        if (!takesPart(*child)) {
            continue;
        }
        if (child->hints().floating) {
            child->widget().setGeometry(child->hints().position.translated(inner.topLeft()));
        } else if (m_flow == Flow::Stack) {
            child->widget().setGeometry(stackedGeometry(*child, inner));
        } else {
            flow.push_back(child);
        }
    }
    if (!flow.empty()) {
        layoutFlow(flow, inner, m_flow == Flow::Vertical);
    }
}

// One routine for both directions: "main" is the direction the children follow each other in,
// "cross" the other one.
void ContainerUI::layoutFlow(const std::vector<Control*>& children, const QRect& inner, bool vertical)
{
    const auto mainFixed = [vertical](const LayoutHints& h) { return vertical ? h.height : h.width; };
    const auto mainMin = [vertical](const LayoutHints& h) { return vertical ? h.minHeight : h.minWidth; };
    const auto mainMax = [vertical](const LayoutHints& h) { return vertical ? h.maxHeight : h.maxWidth; };
    const auto mainPadding = [vertical](const LayoutHints& h) {
        return vertical ? h.padding.top() + h.padding.bottom() : h.padding.left() + h.padding.right();
    };
    const int available = vertical ? inner.height() : inner.width();
    const int count = static_cast<int>(children.size());

    // Sizes along the main direction: fixed ones first, the rest share what is left. A shared
    // size that hits a minimum or maximum becomes fixed and the sharing is done again.
    std::vector<int> sizes(children.size(), -1);
    for (int index = 0; index < count; ++index) {
        const LayoutHints& hints = children[static_cast<std::size_t>(index)]->hints();
        if (mainFixed(hints) > 0) {
            sizes[static_cast<std::size_t>(index)] =
                clampTo(mainFixed(hints), mainMin(hints), mainMax(hints));
        }
    }
    for (int round = 0; round <= count; ++round) {
        int used = m_childPadding * (count - 1);
        int shared = 0;
        for (int index = 0; index < count; ++index) {
            used += mainPadding(children[static_cast<std::size_t>(index)]->hints());
            if (sizes[static_cast<std::size_t>(index)] >= 0) {
                used += sizes[static_cast<std::size_t>(index)];
            } else {
                ++shared;
            }
        }
        if (shared == 0) {
            break;
        }
        const int each = std::max(0, (available - used) / shared);
        bool clamped = false;
        for (int index = 0; index < count; ++index) {
            const LayoutHints& hints = children[static_cast<std::size_t>(index)]->hints();
            if (sizes[static_cast<std::size_t>(index)] < 0 &&
                clampTo(each, mainMin(hints), mainMax(hints)) != each) {
                sizes[static_cast<std::size_t>(index)] = clampTo(each, mainMin(hints), mainMax(hints));
                clamped = true;
            }
        }
        if (!clamped) {
            for (int& size : sizes) {
                if (size < 0) {
                    size = each;
                }
            }
            break;
        }
    }

    int total = m_childPadding * (count - 1);
    for (int index = 0; index < count; ++index) {
        total += sizes[static_cast<std::size_t>(index)] +
            mainPadding(children[static_cast<std::size_t>(index)]->hints());
    }
    int position = vertical ? inner.top() : inner.left();
    const Qt::Alignment mainAlign =
        m_childAlign & (vertical ? Qt::AlignVertical_Mask : Qt::AlignHorizontal_Mask);
    if (mainAlign & (Qt::AlignHCenter | Qt::AlignVCenter)) {
        position += std::max(0, (available - total) / 2);
    } else if (mainAlign & (Qt::AlignRight | Qt::AlignBottom)) {
        position += std::max(0, available - total);
    }

    for (int index = 0; index < count; ++index) {
        Control& child = *children[static_cast<std::size_t>(index)];
        const LayoutHints& hints = child.hints();
        const int size = sizes[static_cast<std::size_t>(index)];
        QRect geometry;
        if (vertical) {
            const int room = inner.width() - hints.padding.left() - hints.padding.right();
            const int width = clampTo(hints.width > 0 ? std::min(hints.width, std::max(room, 0)) : room,
                                      hints.minWidth, hints.maxWidth);
            int x = inner.left() + hints.padding.left();
            if (m_childAlign & Qt::AlignHCenter) {
                x += (room - width) / 2;
            } else if (m_childAlign & Qt::AlignRight) {
                x += room - width;
            }
            position += hints.padding.top();
            geometry = QRect(x, position, width, size);
            position += size + hints.padding.bottom() + m_childPadding;
        } else {
            const int room = inner.height() - hints.padding.top() - hints.padding.bottom();
            const int height = clampTo(hints.height > 0 ? std::min(hints.height, std::max(room, 0)) : room,
                                       hints.minHeight, hints.maxHeight);
            int y = inner.top() + hints.padding.top();
            if (m_childAlign & Qt::AlignVCenter) {
                y += (room - height) / 2;
            } else if (m_childAlign & Qt::AlignBottom) {
                y += room - height;
            }
            position += hints.padding.left();
            geometry = QRect(position, y, size, height);
            position += size + hints.padding.right() + m_childPadding;
        }
        child.widget().setGeometry(geometry);
    }
}

TabLayoutUI::TabLayoutUI(QWidget* parent)
    : ContainerUI(parent, Flow::Stack)
{ }

bool TabLayoutUI::applyAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("selectedid")) {
        const std::optional<int> index = parseInt(value);
        if (!index || *index < 0) {
            return false;
        }
        m_current = *index;
        return true;
    }
    return ContainerUI::applyAttribute(name, value);
}

void TabLayoutUI::finishBuilding()
{
    if (itemAt(m_current) == nullptr) {
        m_current = 0;
    }
    showCurrent();
}

void TabLayoutUI::childVisibilityChanged(Control&)
{
    showCurrent();
}

bool TabLayoutUI::takesPart(const Control& child) const
{
    return &child == itemAt(m_current);
}

void TabLayoutUI::showCurrent()
{
    const std::vector<Control*> pages = items();
    for (std::size_t index = 0; index < pages.size(); ++index) {
        // Pages keep their own visible flag; the tab layout only decides which one is on view.
        pages[index]->widget().setVisible(static_cast<int>(index) == m_current && pages[index]->isVisible());
    }
    relayout();
}

void TabLayoutUI::selectItem(int index)
{
    runOnGuiThread(*this, [this, index] {
        if (itemAt(index) == nullptr || index == m_current) {
            return;
        }
        const int previous = m_current;
        m_current = index;
        showCurrent();
        notify(events::tabSelect, index, previous);
    });
}

} // namespace lumidex::toolkit
