// List headers, their column geometry, and the header's mouse: dividers and sort clicks.
#include "toolkit/ListHeaderUI.h"

#include "toolkit/AttributeValues.h"
#include "toolkit/GuiThread.h"
#include "toolkit/ListUI.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lumidex::toolkit {

namespace {

// How far from a divider a press still grabs it.
constexpr int dividerReach = 4;
// How far the mouse may move between press and release for a click on the title.
constexpr int clickSlack = 3;

} // namespace

// Mouse tracking lets mouseMoveEvent arrive with no button held, so the cursor can turn into a
// split arrow over a divider before any press.
ListHeaderItemUI::ListHeaderItemUI(QWidget* parent)
    : ControlWidget(parent)
{
    look().textPadding = QMargins(8, 0, 4, 0);
    look().ellipsis = true;
    setMouseTracking(true);
}

// A checkbox value that parseBool cannot read leaves the item as an ordinary column and reports
// the attribute as not applied.
bool ListHeaderItemUI::applyAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("checkbox")) {
        const std::optional<bool> flag = parseBool(value);
        m_checkColumn = flag.value_or(false);
        return flag.has_value();
    }
    return ControlWidget::applyAttribute(name, value);
}

void ListHeaderItemUI::setColumn(const QString& title, int width, bool visible)
{
    // All three changes run together on the GUI thread, followed by one relayout. A negative width
    // becomes 0, which makes the column share the free room.
    runOnGuiThread(*this, [this, title, width, visible] {
        hints().width = std::max(0, width);
        Control::applyText(title);
        Control::setVisible(visible);
        relayoutColumns();
    });
}

void ListHeaderItemUI::setSortIndicator(std::optional<Qt::SortOrder> order)
{
    // Repaints only when the order really changes.
    if (m_sorted != order) {
        m_sorted = order;
        update();
    }
}

void ListHeaderItemUI::paintContent(QPainter& painter)
{
    ControlWidget::paintContent(painter);
    // A thin divider at the right edge separates the titles.
    painter.setPen(QColor(0xDD, 0xE2, 0xE8));
    painter.drawLine(width() - 1, height() / 4, width() - 1, height() * 3 / 4);
    if (m_sorted) {
        // A small triangle at the right end: up for ascending, down for descending.
        const QPointF centre(width() - 10.5, height() / 2.0);
        const qreal half = 3.5;
        // For ascending, tip is negative: the base lies below the centre and the apex above it, so
        // the arrow points up. For descending, both flip.
        const qreal tip = *m_sorted == Qt::AscendingOrder ? -half / 1.5 : half / 1.5;
        QPainterPath arrow;
        arrow.moveTo(centre.x() - half, centre.y() - tip);
        arrow.lineTo(centre.x() + half, centre.y() - tip);
        arrow.lineTo(centre.x(), centre.y() + tip);
        arrow.closeSubpath();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(arrow, look().textColor);
    }
}

void ListHeaderItemUI::relayoutColumns()
{
    // Inside a list, the list places the header and also updates its scroll range and repaints the
    // rows. A header outside a list only places its items.
    if (ListUI* owner = list()) {
        owner->columnsChanged();
    } else if (auto* header = dynamic_cast<ListHeaderUI*>(parentContainer())) {
        header->placeColumns();
    }
}

ListUI* ListHeaderItemUI::list() const
{
    const ContainerUI* header = parentContainer();
    // The owner is two levels up: item, then header, then list.
    return header != nullptr ? dynamic_cast<ListUI*>(header->parentContainer()) : nullptr;
}

ListHeaderItemUI* ListHeaderItemUI::dividerAt(int x)
{
    const ListUI* owner = list();
    if (owner == nullptr || !owner->columnsResizable()) {
        return nullptr;
    }
    ListHeaderItemUI* column = nullptr;
    // A press within dividerReach pixels of the right edge grabs this item's own divider. For a
    // 100-pixel item that means x from 96 on.
    if (x >= width() - dividerReach) {
        column = this;
    } else if (x < dividerReach) {
        // The divider on the left belongs to the nearest shown column before this one.
        auto* header = dynamic_cast<ListHeaderUI*>(parentContainer());
        const std::vector<ListHeaderItemUI*> all =
            header != nullptr ? header->columns() : std::vector<ListHeaderItemUI*> {};
        const auto self = std::find(all.begin(), all.end(), this);
        // Walks back past hidden columns. If this is the first shown column, nothing is found and
        // no divider is grabbed.
        for (auto before = self; before != all.begin();) {
            --before;
            if ((*before)->isVisible()) {
                column = *before;
                break;
            }
        }
    }
    // The check-box column's divider never resizes.
    return column != nullptr && !column->isCheckColumn() ? column : nullptr;
}

void ListHeaderItemUI::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_pressed = true;
    // The press is kept in global coordinates. Dragging the left-edge divider moves this item as
    // the previous column widens, so a local x would drift during the drag.
    m_pressX = static_cast<int>(event->globalPosition().x());
    m_resizing = dividerAt(static_cast<int>(event->position().x()));
    m_startWidth = m_resizing != nullptr ? m_resizing->width() : 0;
}

void ListHeaderItemUI::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (m_resizing == nullptr) {
        // With no drag under way, a move only updates the cursor.
        setCursor(dividerAt(static_cast<int>(event->position().x())) != nullptr ? Qt::SplitHCursor
                                                                                : Qt::ArrowCursor);
        return;
    }
    const int moved = static_cast<int>(event->globalPosition().x()) - m_pressX;
    // The column's width follows the drag but never goes below narrowest or its own minimum. For
    // example, a start of 120 moved by -200 ends at 24 when the minimum is 0. Writing a positive
    // width also turns a sharing column into a fixed one.
    const int wanted = std::max({m_startWidth + moved, narrowest, m_resizing->hints().minWidth});
    if (wanted != m_resizing->hints().width) {
        m_resizing->hints().width = wanted;
        relayoutColumns();
    }
}

void ListHeaderItemUI::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // The drag state is cleared before any early return, so the next press always starts fresh.
    const bool wasPressed = m_pressed;
    const bool wasResizing = m_resizing != nullptr;
    m_pressed = false;
    m_resizing = nullptr;
    if (!wasPressed || wasResizing || event->button() != Qt::LeftButton || m_checkColumn ||
        std::abs(static_cast<int>(event->globalPosition().x()) - m_pressX) > clickSlack) {
        return;
    }
    if (ListUI* owner = list()) {
        if (auto* header = dynamic_cast<ListHeaderUI*>(parentContainer())) {
            const std::vector<ListHeaderItemUI*> all = header->columns();
            const auto self = std::find(all.begin(), all.end(), this);
            // The index counts hidden columns too, matching the numbering of ListUI::column and
            // the cells of a row.
            owner->headerClicked(static_cast<int>(self - all.begin()));
        }
    }
}

ListHeaderUI::ListHeaderUI(QWidget* parent)
    : HorizontalLayoutUI(parent)
{ }

void ListHeaderUI::childVisibilityChanged(Control& child)
{
    // The widget's Qt visibility is brought in line with the control's before the columns are
    // placed again.
    child.widget().setVisible(child.isVisible());
    placeColumns();
}

void ListHeaderUI::resizeEvent(QResizeEvent* event)
{
    ControlWidget::resizeEvent(event);
    placeColumns();
}

std::vector<ListHeaderItemUI*> ListHeaderUI::columns() const
{
    std::vector<ListHeaderItemUI*> found;
    for (Control* item : items()) {
        if (auto* column = dynamic_cast<ListHeaderItemUI*>(item)) {
            found.push_back(column);
        }
    }
    return found;
}

std::vector<std::pair<int, int>> ListHeaderUI::columnSpans(int width) const
{
    // Example: 500 wide, with A fixed at 100, B and C at 0, and D hidden. Then fixed=100, shared=2
    // and each=200, giving A {0,100}, B {100,200}, C {300,200} and D {500,0}. At 200 wide, each
    // would be 50, so B and C get 80; the total runs past the width and the list scrolls sideways.
    const std::vector<ListHeaderItemUI*> all = columns();
    std::vector<std::pair<int, int>> spans(all.size(), {0, 0});
    int fixed = 0;
    int shared = 0;
    for (const ListHeaderItemUI* column : all) {
        if (!column->isVisible()) {
            continue;
        }
        if (column->hints().width > 0) {
            // A fixed column takes at least its minimum width, both here and when its span is set
            // below.
            fixed += std::max(column->hints().width, column->hints().minWidth);
        } else {
            ++shared;
        }
    }
    // Integer division leaves the remainder unused: 401 over 2 columns gives 200 each. With no
    // sharing columns, each is 0 and any free room stays empty.
    const int each = shared > 0 ? std::max(0, (width - fixed) / shared) : 0;
    int left = 0;
    for (std::size_t index = 0; index < all.size(); ++index) {
        const ListHeaderItemUI& column = *all[index];
        if (!column.isVisible()) {
            // A hidden column sits at the running left edge with no width, so the columns after it
            // close up.
            spans[index] = {left, 0};
            continue;
        }
        const int least = column.hints().minWidth > 0 ? column.hints().minWidth : restMinimum;
        const int span = column.hints().width > 0 ? std::max(column.hints().width, column.hints().minWidth)
                                                  : std::max(each, least);
        spans[index] = {left, span};
        left += span;
    }
    return spans;
}

void ListHeaderUI::placeColumns()
{
    const QRect inner = rect().marginsRemoved(inset());
    const auto* owner = dynamic_cast<const ListUI*>(parentContainer());
    // Inside a list, the width is that of the rows' viewport rather than the header's own. The
    // header's columns then match the cells even when the vertical scroll bar takes room.
    const int width = owner != nullptr ? owner->rowsWidth() : inner.width();
    const std::vector<ListHeaderItemUI*> all = columns();
    const std::vector<std::pair<int, int>> spans = columnSpans(width);
    for (std::size_t index = 0; index < all.size(); ++index) {
        ListHeaderItemUI& column = *all[index];
        column.QWidget::setVisible(column.isVisible());
        if (column.isVisible()) {
            // Shifted left by m_scroll, so the item x values already include the list's horizontal
            // scroll.
            column.setGeometry(inner.left() + spans[index].first - m_scroll, inner.top(), spans[index].second,
                               inner.height());
        }
    }
}

void ListHeaderUI::setScrollOffset(int offset)
{
    // Places again only when the offset changes.
    if (offset != m_scroll) {
        m_scroll = offset;
        placeColumns();
    }
}

} // namespace lumidex::toolkit
