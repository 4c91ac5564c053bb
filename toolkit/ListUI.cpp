// The list: row data, the scrolling body that draws the rows on view, and its mouse and keys.
#include "toolkit/ListUI.h"

#include "toolkit/AttributeValues.h"
#include "toolkit/CheckBoxPainter.h"
#include "toolkit/GuiThread.h"
#include "toolkit/LayoutBuilder.h"
#include "toolkit/ListHeaderUI.h"
#include "toolkit/RowOrder.h"
#include "toolkit/SkinImages.h"
#include "toolkit/TextPainter.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <iterator>

namespace lumidex::toolkit {

namespace {

// A one-line cell reads the line breaks and tabs of a note or message as spaces.
QString oneLine(const QString& text)
{
    // "\r\n" is collapsed first so that a Windows line break becomes one space, not two. For
    // example, "a\r\nb\tc" becomes "a b c".
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar& character : line) {
        if (character == QLatin1Char('\n') || character == QLatin1Char('\r') ||
            character == QLatin1Char('\t') || character == QChar::LineSeparator ||
            character == QChar::ParagraphSeparator) {
            character = QLatin1Char(' ');
        }
    }
    return line;
}

// A one-line cell's text cut to `width` by the width it really takes: its beginning and "…".
QString fittedText(const ListCell& cell, const QFontMetrics& metrics, int width)
{
    // Qt measures the real text width and cuts from the right. Negative room counts as 0.
    return metrics.elidedText(oneLine(cell.text), Qt::ElideRight, std::max(0, width));
}

} // namespace

// The scrolling part below the header.
class ListBodyUI : public QAbstractScrollArea, public Control
{
public:
    explicit ListBodyUI(ListUI& list)
        : QAbstractScrollArea(&list)
        , Control(static_cast<QWidget&>(*this))
        , m_list(list)
    {
        // The viewport is not auto-filled; paintEvent fills it with the list's background colour,
        // and only when that colour is valid. Mouse tracking on the viewport keeps the hot row
        // current without a button held.
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setMouseTracking(true);
        viewport()->setAutoFillBackground(false);
        setFocusPolicy(Qt::StrongFocus);
        verticalScrollBar()->setSingleStep(20);
        setStyleSheet(QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
            " QScrollBar::handle:vertical { background: #C8D0DA; border-radius: 3px; min-height: 24px; }"
            " QScrollBar::handle:vertical:hover { background: #A9B4C2; }"
            " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"
            " QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }"
            " QScrollBar::handle:horizontal { background: #C8D0DA; border-radius: 3px; min-width: 24px; }"
            " QScrollBar::handle:horizontal:hover { background: #A9B4C2; }"
            " QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
            " QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }"));
    }

    using Control::isVisible;
    using Control::setVisible;

    void updateScrollRange()
    {
        // The vertical range is the total row height less the view height, never below 0, so a
        // short list does not scroll.
        m_list.ensureOffsets();
        const int total = m_list.m_offsets.empty() ? 0 : m_list.m_offsets.back();
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
        // The spans are in view coordinates, already shifted by the current horizontal scroll.
        // Adding the scroll value back gives the content's right edge. For example, columns ending
        // at 700 in a 500-wide view give a range of 0 to 200.
        const std::vector<std::pair<int, int>> spans = m_list.columnSpans();
        int right = 0;
        for (const auto& [left, width] : spans) {
            if (width > 0) { // a hidden column's place is stale
                right = std::max(right, left + horizontalScrollBar()->value() + width);
            }
        }
        horizontalScrollBar()->setPageStep(viewport()->width());
        horizontalScrollBar()->setSingleStep(20);
        horizontalScrollBar()->setRange(0, std::max(0, right - viewport()->width()));
    }

    int scrollOffset() const { return verticalScrollBar()->value(); }
    // Keeps row `index` on view, scrolling as little as needed.
    void scrollToRow(int index)
    {
        // rowRect is in view coordinates. A row above the view scrolls up by its top; a row below
        // scrolls just enough that its last pixel lands on the view's last pixel. For example,
        // bottom 340 in a 300-high view adds 41.
        const QRect shown = m_list.rowRect(index);
        if (shown.top() < 0) {
            verticalScrollBar()->setValue(verticalScrollBar()->value() + shown.top());
        } else if (shown.bottom() >= viewport()->height()) {
            verticalScrollBar()->setValue(verticalScrollBar()->value() + shown.bottom() -
                                          viewport()->height() + 1);
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // A new viewport size changes the column widths, the scroll ranges and the template rows'
        // geometry.
        QAbstractScrollArea::resizeEvent(event);
        m_list.columnsChanged();
        m_list.layoutTemplateRows();
    }

    // The viewport is not moved by scrolling; it is repainted whole. The header follows the
    // horizontal value and the template rows are moved to their new places.
    void scrollContentsBy(int, int) override
    {
        if (ListHeaderUI* head = m_list.header()) {
            head->setScrollOffset(horizontalScrollBar()->value());
        }
        m_list.layoutTemplateRows();
        viewport()->update();
    }

    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The nearest shown, selectable row from `index` on in the direction of `step`; -1 if none.
    int selectableFrom(int index, int step) const;
    void paintRow(QPainter& painter, int index, const QRect& rect,
                  const std::vector<std::pair<int, int>>& spans);

    ListUI& m_list;
};

void ListBodyUI::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    if (m_list.look().bkColor.isValid()) {
        painter.fillRect(area, m_list.look().bkColor);
    }
    m_list.ensureOffsets();
    const auto& offsets = m_list.m_offsets;
    // Returns before the search, which needs at least one row beyond the total in offsets.
    if (m_list.m_rows.empty()) {
        return;
    }
    const int top = scrollOffset() + area.top();
    // The first row whose bottom lies below the top of the area.
    auto first = std::upper_bound(offsets.begin(), offsets.end() - 1, top);
    int index = std::max(0, static_cast<int>(first - offsets.begin()) - 1);
    const std::vector<std::pair<int, int>> spans = m_list.columnSpans();
    for (; index < m_list.rowCount(); ++index) {
        const int y = offsets[static_cast<std::size_t>(index)] - scrollOffset();
        if (y > area.bottom()) {
            break;
        }
        const int height =
            offsets[static_cast<std::size_t>(index) + 1] - offsets[static_cast<std::size_t>(index)];
        // Hidden rows have height 0 and draw nothing.
        if (height > 0) {
            paintRow(painter, index, QRect(0, y, viewport()->width(), height), spans);
        }
    }
}

void ListBodyUI::paintRow(QPainter& painter, int index, const QRect& rect,
                          const std::vector<std::pair<int, int>>& spans)
{
    const ListRow& row = m_list.m_rows[static_cast<std::size_t>(index)];
    const ListUI::ItemLook& item = m_list.m_item;
    // A made template row's controls draw themselves; a made-on-view row that is not made yet
    // draws nothing at all.
    if (row.content != nullptr || row.madeOnView) {
        return; // a template row draws itself
    }
    // Only selectable rows show selection or hover, and the selected look takes precedence over
    // the hot one.
    if (index == m_list.m_selected && row.selectable) {
        painter.fillRect(rect, item.selectedBkColor);
    } else if (index == m_list.m_hot && row.selectable) {
        painter.fillRect(rect, item.hotBkColor);
    }
    if (item.lineColor.isValid()) {
        // The line takes the row's bottom pixel row.
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), item.lineColor);
    }

    TextStyle base;
    base.font = m_list.itemFont();
    base.color = row.textColor.isValid() ? row.textColor : item.textColor;
    // A disabled list overrides every row's own text colour.
    if (!m_list.isEnabled()) {
        base.color = m_list.look().disabledTextColor;
    }
    base.align = item.align;
    // Cells hold what the backup holds (names, messages, paths): braces in them are text.
    base.markup = false;
    const QFontMetrics metrics(base.font);
    const int checkColumn = m_list.checkColumn();
    // With no header there are no spans, and the whole row becomes one cell showing cell 0.
    const int columns = spans.empty() ? 1 : static_cast<int>(spans.size());
    for (int column = 0; column < columns; ++column) {
        const QRect cellRect = spans.empty()
            ? rect
            : QRect(spans[static_cast<std::size_t>(column)].first, rect.top(),
                    spans[static_cast<std::size_t>(column)].second, rect.height());
        if (cellRect.width() <= 0) {
            continue;
        }
        if (column == checkColumn) {
            paintCheckBox(painter, cellRect, row.check, m_list.isEnabled());
            continue;
        }
        // A row with fewer cells than columns leaves the remaining columns blank.
        if (column >= static_cast<int>(row.cells.size())) {
            continue;
        }
        const ListCell& cell = row.cells[static_cast<std::size_t>(column)];
        const QRect textRect = m_list.cellTextRect(cell, cellRect);
        if (!cell.image.isEmpty()) {
            const QImage picture = cutImage(cell.image);
            if (!picture.isNull()) {
                // The picture takes the size of its dest rectangle when given, else its own size.
                // It is centred vertically at the left padding; cellTextRect has already moved the
                // text to the right of it.
                const QSize size = cell.image.dest ? cell.image.dest->size() : picture.size();
                const int left = cellRect.left() + item.textPadding.left();
                painter.drawImage(QRect(left, rect.top() + (rect.height() - size.height()) / 2, size.width(),
                                        size.height()),
                                  picture);
            }
        }
        TextStyle style = base;
        switch (cell.style) {
        case CellStyle::Plain:
            break;
        case CellStyle::Left:
            style.align = Qt::AlignLeft | Qt::AlignVCenter;
            break;
        case CellStyle::Centre:
            style.align = Qt::AlignCenter;
            break;
        case CellStyle::Wrap:
            style.wrap = true;
            break;
        }
        // One-line cells are cut to their room here, by the width the text really takes.
        const QString shown =
            cell.style == CellStyle::Wrap ? cell.text : fittedText(cell, metrics, textRect.width());
        drawMarkupText(painter, textRect, shown, style, m_list.resources().fonts);
    }
}

void ListBodyUI::mousePressEvent(QMouseEvent* event)
{
    // Clicking takes focus so that the keys work on the list at once.
    setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    const int index = m_list.rowAt(point);
    event->accept();
    if (index < 0 || event->button() != Qt::LeftButton || !m_list.isEnabled()) {
        return;
    }
    // The check box reacts in a margin of 4 pixels around it. A check click toggles the row
    // without selecting it.
    if (m_list.checkBoxRect(index).adjusted(-4, -4, 4, 4).contains(point)) {
        m_list.clickCheck(index);
        return;
    }
    // Rows that are not selectable, such as template rows, ignore clicks.
    if (m_list.m_rows[static_cast<std::size_t>(index)].selectable) {
        m_list.select(index);
        m_list.notify(events::itemClick, index);
    }
}

void ListBodyUI::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int index = m_list.rowAt(event->position().toPoint());
    event->accept();
    if (index >= 0 && event->button() == Qt::LeftButton && m_list.isEnabled() &&
        !m_list.checkBoxRect(index).adjusted(-4, -4, 4, 4).contains(event->position().toPoint())) {
        m_list.notify(events::listItemDoubleClick, index);
    }
}

void ListBodyUI::mouseMoveEvent(QMouseEvent* event)
{
    const int index = m_list.rowAt(event->position().toPoint());
    // The hot row becomes -1 off the rows, and the view repaints only when the hot row changes.
    if (index != m_list.m_hot) {
        m_list.m_hot = index;
        viewport()->update();
    }
}

void ListBodyUI::leaveEvent(QEvent*)
{
    m_list.m_hot = -1;
    viewport()->update();
}

bool ListBodyUI::viewportEvent(QEvent* event)
{
    // Returning true marks the tooltip event as handled, whether a tip is shown or hidden. The
    // text is escaped so that markup in a cell shows literally, and its line breaks become <br>.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString whole = m_list.cellToolTip(help->pos());
        if (whole.isEmpty()) {
            QToolTip::hideText();
        } else {
            // Rich text, so that a long value wraps instead of running across the screen.
            QString shown = whole.toHtmlEscaped();
            shown.replace(QLatin1Char('\n'), QLatin1String("<br>"));
            QToolTip::showText(help->globalPos(), QStringLiteral("<qt>") + shown + QStringLiteral("</qt>"),
                               viewport());
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

int ListBodyUI::selectableFrom(int index, int step) const
{
    // A start outside the rows gives -1 at once; for example, Down on the last row finds nothing.
    for (; index >= 0 && index < m_list.rowCount(); index += step) {
        const ListRow& row = m_list.m_rows[static_cast<std::size_t>(index)];
        if (!row.hidden && row.selectable) {
            return index;
        }
    }
    return -1;
}

void ListBodyUI::keyPressEvent(QKeyEvent* event)
{
    const int selected = m_list.m_selected;
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Down:
        // With nothing selected, selected+1 is 0, so Down starts at the first row; Up starts from
        // the last.
        target = selectableFrom(selected + 1, 1);
        break;
    case Qt::Key_Up:
        target = selected < 0 ? selectableFrom(m_list.rowCount() - 1, -1) : selectableFrom(selected - 1, -1);
        break;
    case Qt::Key_Home:
        target = selectableFrom(0, 1);
        break;
    case Qt::Key_End:
        target = selectableFrom(m_list.rowCount() - 1, -1);
        break;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        if (m_list.m_rows.empty()) {
            return;
        }
        // The row a page away from the selected one (or from the top of the view), else the
        // nearest shown row beyond it, else the last shown one before it.
        m_list.ensureOffsets();
        const std::vector<int>& offsets = m_list.m_offsets;
        const int step = event->key() == Qt::Key_PageDown ? 1 : -1;
        const int top = selected >= 0 ? offsets[static_cast<std::size_t>(selected)] : scrollOffset();
        const int y = top + step * viewport()->height();
        // Example with rows 30 high and a 300-high view: from row 5 (top 150), PageDown looks at
        // y=450 and lands on row 15. A y outside the rows is clamped to the first or last row.
        const int landed = std::clamp(
            static_cast<int>(std::upper_bound(offsets.begin(), offsets.end() - 1, y) - offsets.begin()) - 1,
            0, m_list.rowCount() - 1);
        // Upwards, a row cut by the page's edge is not counted as a whole page away.
        const int whole =
            step < 0 && offsets[static_cast<std::size_t>(landed)] < y && landed + 1 < m_list.rowCount()
            ? landed + 1
            : landed;
        target = selectableFrom(whole, step);
        if (target < 0) {
            // When nothing selectable lies in the paging direction, for example hidden rows at the
            // end, the nearest selectable row the other way is taken.
            target = selectableFrom(whole, -step);
        }
        break;
    }
    case Qt::Key_Space:
        // Space toggles the selected row's check without moving the selection; it does nothing
        // when no column is a check column.
        if (selected >= 0 && m_list.checkColumn() >= 0) {
            m_list.clickCheck(selected);
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter sends the notifications that keyboard moves held back.
        if (selected >= 0 && m_list.isEnabled()) {
            m_list.announceSelection();
        }
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (target >= 0) {
        // Keys move the selection quietly; itemSelect is sent only by a later click or Enter.
        m_list.moveSelection(target);
        scrollToRow(target);
    }
}

// The body is created here as a child of the list, before any attribute or child control is added.
ListUI::ListUI(QWidget* parent)
    : VerticalLayoutUI(parent)
    , m_body(new ListBodyUI(*this))
{
    look().bkColor = Qt::white;
}

ListUI::~ListUI() = default;

bool ListUI::applyAttribute(const QString& name, const QString& value)
{
    // Only hidden/false and visible/true are accepted; any other value is reported as not applied
    // and leaves the setting alone.
    if (name == QLatin1String("header")) {
        if (value == QLatin1String("hidden") || value == QLatin1String("false")) {
            m_headerVisible = false;
        } else if (value == QLatin1String("visible") || value == QLatin1String("true")) {
            m_headerVisible = true;
        } else {
            return false;
        }
        return true;
    }
    if (name == QLatin1String("itemheight")) {
        const std::optional<int> height = parseInt(value);
        // A zero or negative height is refused. Rows with height 0 take this value.
        if (!height || *height <= 0) {
            return false;
        }
        m_itemHeight = *height;
        return true;
    }
    if (name == QLatin1String("itemfont")) {
        const std::optional<int> font = parseInt(value);
        // An unreadable value leaves -1, which makes itemFont fall back to the widget's own font.
        m_item.font = font.value_or(-1);
        return font.has_value();
    }
    if (name == QLatin1String("itemalign")) {
        if (value == QLatin1String("center")) {
            m_item.align = Qt::AlignCenter;
        } else if (value == QLatin1String("left")) {
            m_item.align = Qt::AlignLeft | Qt::AlignVCenter;
        } else if (value == QLatin1String("right")) {
            m_item.align = Qt::AlignRight | Qt::AlignVCenter;
        } else {
            return false;
        }
        return true;
    }
    if (name == QLatin1String("itemtextpadding")) {
        const std::optional<QMargins> margins = parseMargins(value);
        // An unreadable value keeps the current padding and is reported as not applied.
        m_item.textPadding = margins.value_or(m_item.textPadding);
        return margins.has_value();
    }
    // Each colour attribute writes its own field; an unreadable colour keeps the old one.
    const std::pair<const char*, QColor*> colors[] = {
        {"itemtextcolor", &m_item.textColor},
        {"itemhotbkcolor", &m_item.hotBkColor},
        {"itemselectedbkcolor", &m_item.selectedBkColor},
        {"itemlinecolor", &m_item.lineColor},
    };
    for (const auto& [key, target] : colors) {
        if (name == QLatin1String(key)) {
            const std::optional<QColor> color = parseColor(value);
            *target = color.value_or(*target);
            return color.has_value();
        }
    }
    return VerticalLayoutUI::applyAttribute(name, value);
}

void ListUI::finishBuilding()
{
    if (ListHeaderUI* head = header()) {
        head->lower(); // the header was built after the body; it goes on top
        // A header with no height of its own gets 32 pixels.
        if (head->hints().height == 0) {
            head->hints().height = 32;
        }
        head->Control::setVisible(m_headerVisible);
    }
    // The base class finishes only after the header's height and visibility are settled.
    VerticalLayoutUI::finishBuilding();
}

ListHeaderUI* ListUI::header() const
{
    // Only the first ListHeaderUI child counts as the header.
    for (Control* item : items()) {
        if (auto* head = dynamic_cast<ListHeaderUI*>(item)) {
            return head;
        }
    }
    return nullptr;
}

int ListUI::columnCount() const
{
    const ListHeaderUI* head = header();
    return head != nullptr ? static_cast<int>(head->columns().size()) : 0;
}

ListHeaderItemUI* ListUI::column(int index) const
{
    const ListHeaderUI* head = header();
    if (head == nullptr) {
        return nullptr;
    }
    const std::vector<ListHeaderItemUI*> all = head->columns();
    return index >= 0 && index < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(index)]
                                                              : nullptr;
}

int ListUI::checkColumn() const
{
    // Hidden check-box columns do not count, and the first shown one wins.
    for (int index = 0; index < columnCount(); ++index) {
        const ListHeaderItemUI* item = column(index);
        if (item->isCheckColumn() && item->isVisible()) {
            return index;
        }
    }
    return -1;
}

std::vector<std::pair<int, int>> ListUI::columnSpans() const
{
    const ListHeaderUI* head = header();
    if (head == nullptr) {
        return {};
    }
    // A shown, laid-out header gives spans from its items' places. These already include the
    // horizontal scroll, so cells and titles line up pixel for pixel. Otherwise the spans are
    // computed for the rows' width and shifted by the scroll here.
    if (head->isVisible() && head->width() > 0) {
        // The header lays its items out; the cells follow them exactly.
        std::vector<std::pair<int, int>> spans;
        for (const ListHeaderItemUI* item : head->columns()) {
            spans.emplace_back(item->x(), item->isVisible() ? item->width() : 0);
        }
        return spans;
    }
    std::vector<std::pair<int, int>> spans = head->columnSpans(rowsWidth());
    for (auto& span : spans) {
        span.first -= horizontalScroll();
    }
    return spans;
}

int ListUI::rowsWidth() const
{
    return m_body->viewport()->width();
}

int ListUI::horizontalScroll() const
{
    return m_body->horizontalScrollBar()->value();
}

void ListUI::columnsChanged()
{
    if (ListHeaderUI* head = header()) {
        head->placeColumns();
    }
    // The scroll range depends on the column places, so it is updated after them.
    m_body->updateScrollRange();
    m_body->viewport()->update();
}

int ListUI::heightOf(const ListRow& row) const
{
    // Hidden rows take no height, which is how they drop out of the offsets, painting and hit
    // tests.
    if (row.hidden) {
        return 0;
    }
    return row.height > 0 ? row.height : m_itemHeight;
}

// m_offsets[i] is row i's top in content coordinates, and the extra last entry is the total
// height. For heights 30, hidden, 50 it holds [0,30,30,80]. The cache is rebuilt only after
// m_offsetsValid is cleared.
void ListUI::ensureOffsets() const
{
    if (m_offsetsValid) {
        return;
    }
    m_offsets.resize(m_rows.size() + 1);
    int top = 0;
    for (std::size_t index = 0; index < m_rows.size(); ++index) {
        m_offsets[index] = top;
        top += heightOf(m_rows[index]);
    }
    m_offsets[m_rows.size()] = top;
    m_offsetsValid = true;
}

void ListUI::rowsChanged()
{
    // Offsets are cleared first because the scroll range and template layout that follow both read
    // them.
    m_offsetsValid = false;
    m_body->updateScrollRange();
    layoutTemplateRows();
    m_body->viewport()->update();
}

void ListUI::layoutTemplateRows()
{
    ensureOffsets();
    const int scroll = m_body->scrollOffset();
    const int viewHeight = m_body->viewport()->height();
    const int viewWidth = m_body->viewport()->width();
    for (std::size_t index = 0; index < m_rows.size(); ++index) {
        ListRow& row = m_rows[index];
        if (row.content == nullptr && !row.madeOnView) {
            continue;
        }
        const int top = m_offsets[index] - scroll;
        const int height = m_offsets[index + 1] - m_offsets[index];
        // The test is done in view coordinates. With a 300-high view scrolled by 100, a row at
        // offset 380 and 40 high has a top of 280, so it is on view.
        const bool onView = height > 0 && top < viewHeight && top + height > 0;
        if (row.madeOnView && onView && row.content == nullptr && m_makeRow) {
            // Made only when a maker is set. A maker returning null leaves the row empty, and it
            // is asked again on the next layout.
            if (Control* made = m_makeRow(static_cast<int>(index))) {
                row.content = &made->widget();
            }
        } else if (row.madeOnView && !onView && row.content != nullptr) {
            // The row's controls may be the sender of the notification being handled.
            row.content->hide();
            row.content->deleteLater();
            // Clearing the pointer lets the row be made again when it comes back on view.
            row.content = nullptr;
        }
        if (row.content == nullptr) {
            continue;
        }
        if (onView) {
            // Template rows span the whole viewport width at their vertical place; horizontal
            // scrolling does not move them.
            row.content->setGeometry(0, top, viewWidth, height);
        }
        row.content->setVisible(onView);
    }
}

void ListUI::addRow(ListRow row)
{
    runOnGuiThread(*this, [this, row = std::move(row)]() mutable {
        m_rows.push_back(std::move(row));
        rowsChanged();
    });
}

void ListUI::insertRow(int index, ListRow row)
{
    runOnGuiThread(*this, [this, index, row = std::move(row)]() mutable {
        // A negative index inserts at the front, and one past the end appends. The selected index
        // shifts with its row: with row 3 selected, an insert at 2 makes it 4.
        const int at = std::clamp(index, 0, rowCount());
        m_rows.insert(m_rows.begin() + at, std::move(row));
        if (m_selected >= at) {
            ++m_selected;
        }
        rowsChanged();
    });
}

void ListUI::insertRows(int index, std::vector<ListRow> rows)
{
    runOnGuiThread(*this, [this, index, rows = std::move(rows)]() mutable {
        // An empty batch changes nothing and triggers no relayout.
        if (rows.empty()) {
            return;
        }
        const int at = std::clamp(index, 0, rowCount());
        m_rows.insert(m_rows.begin() + at, std::make_move_iterator(rows.begin()),
                      std::make_move_iterator(rows.end()));
        if (m_selected >= at) {
            m_selected += static_cast<int>(rows.size());
        }
        rowsChanged();
    });
}

void ListUI::removeAll()
{
    setRows({});
}

void ListUI::setRows(std::vector<ListRow> rows)
{
    runOnGuiThread(*this, [this, rows = std::move(rows)]() mutable {
        // Every template row's controls go, both fixed and made-on-view, since the old rows are
        // replaced whole.
        for (ListRow& row : m_rows) {
            if (row.content != nullptr) {
                // The row's controls may be the sender of the notification being handled.
                row.content->hide();
                row.content->deleteLater();
            }
        }
        m_rows = std::move(rows);
        // Scrolling to the top lays rows out: by the new rows' offsets, never the old ones'.
        m_offsetsValid = false;
        m_selected = -1;
        // With nothing selected and this flag set, a later select(-1) does nothing.
        m_selectionAnnounced = true;
        m_hot = -1;
        m_sortColumn = -1;
        showSortIndicator();
        m_body->verticalScrollBar()->setValue(0);
        m_body->horizontalScrollBar()->setValue(0);
        rowsChanged();
    });
}

void ListUI::setRowCheck(int index, CheckState state)
{
    // Out-of-range rows are ignored. Unlike a click, this sends no notification.
    runOnGuiThread(*this, [this, index, state] { setCheck(index, state); });
}

void ListUI::setCheck(int index, CheckState state)
{
    if (index >= 0 && index < rowCount()) {
        m_rows[static_cast<std::size_t>(index)].check = state;
        m_body->viewport()->update();
    }
}

void ListUI::setAllChecks(CheckState state)
{
    runOnGuiThread(*this, [this, state] {
        for (ListRow& row : m_rows) {
            // Hidden and template rows are set too.
            row.check = state;
        }
        m_body->viewport()->update();
    });
}

void ListUI::setRowHidden(int index, bool hidden)
{
    runOnGuiThread(*this, [this, index, hidden] {
        if (index >= 0 && index < rowCount()) {
            m_rows[static_cast<std::size_t>(index)].hidden = hidden;
            rowsChanged();
        }
    });
}

void ListUI::setRowTag(int index, quintptr tag)
{
    runOnGuiThread(*this, [this, index, tag] {
        if (index >= 0 && index < rowCount()) {
            // The tag is not drawn, so no repaint follows.
            m_rows[static_cast<std::size_t>(index)].tag = tag;
        }
    });
}

void ListUI::setRowTextColor(int index, const QColor& color)
{
    runOnGuiThread(*this, [this, index, color] {
        if (index >= 0 && index < rowCount()) {
            m_rows[static_cast<std::size_t>(index)].textColor = color;
            m_body->viewport()->update();
        }
    });
}

void ListUI::setRowHeight(int index, int height)
{
    runOnGuiThread(*this, [this, index, height] {
        if (index >= 0 && index < rowCount()) {
            // A negative height becomes 0, which means the list's item height, not a hidden row.
            m_rows[static_cast<std::size_t>(index)].height = std::max(0, height);
            rowsChanged();
        }
    });
}

void ListUI::setRowHeights(int first, std::vector<int> heights)
{
    runOnGuiThread(*this, [this, first, heights = std::move(heights)] {
        // Heights go to consecutive rows from `first` and stop at the last row. A negative `first`
        // changes nothing, but the relayout still runs.
        for (std::size_t offset = 0; offset < heights.size(); ++offset) {
            const std::size_t index = static_cast<std::size_t>(first) + offset;
            if (first < 0 || index >= m_rows.size()) {
                break;
            }
            m_rows[index].height = std::max(0, heights[offset]);
        }
        rowsChanged();
    });
}

void ListUI::setCellText(int index, int column, const QString& text)
{
    runOnGuiThread(*this, [this, index, column, text] {
        // Columns 0 to 64 are accepted. A short row is padded with empty Plain cells up to the
        // column.
        if (index < 0 || index >= rowCount() || column < 0 || column > 64) {
            return;
        }
        std::vector<ListCell>& cells = m_rows[static_cast<std::size_t>(index)].cells;
        if (static_cast<int>(cells.size()) <= column) {
            cells.resize(static_cast<std::size_t>(column) + 1);
        }
        cells[static_cast<std::size_t>(column)].text = text;
        m_body->viewport()->update();
    });
}

void ListUI::setRowMaker(RowMaker maker)
{
    // Unlike the row setters, this runs directly on the calling thread. The layout that follows
    // makes the made-on-view rows already on view.
    m_makeRow = std::move(maker);
    layoutTemplateRows();
}

Control* ListUI::buildTemplate(const QString& layoutPath)
{
    // The fragment lives in the body's viewport and uses the list's resources. It stays hidden
    // until layoutTemplateRows places it on view.
    Control* root = LayoutBuilder::buildFragment(layoutPath, *m_body->viewport(), sharedResources());
    root->widget().hide();
    return root;
}

Control* ListUI::addTemplateRow(const QString& layoutPath, int height)
{
    Control* root = buildTemplate(layoutPath);
    ListRow row;
    row.content = &root->widget();
    // The height comes from the argument, else the root's height hint, else the item height; for
    // example, 0 with a hint of 48 gives 48. Template rows cannot be selected, and this runs
    // directly rather than through runOnGuiThread.
    row.height = height > 0 ? height : (root->hints().height > 0 ? root->hints().height : m_itemHeight);
    row.selectable = false;
    m_rows.push_back(std::move(row));
    rowsChanged();
    return root;
}

void ListUI::selectRow(int index)
{
    // Thread-hopping wrapper; the work happens in select on the GUI thread.
    runOnGuiThread(*this, [this, index] { select(index); });
}

void ListUI::select(int index)
{
    // A row that keys moved the selection to is announced by a click all the same.
    if (index < -1 || index >= rowCount() || (index == m_selected && m_selectionAnnounced)) {
        return;
    }
    const int previous = m_selected;
    m_selected = index;
    m_selectionAnnounced = true;
    m_body->viewport()->update();
    // The notification carries the new row and the previously selected one.
    notify(events::itemSelect, index, previous);
}

void ListUI::moveSelection(int index)
{
    // Marks the row as not yet announced, so a later click or Enter on it still sends
    // notifications.
    if (index != m_selected) {
        m_selected = index;
        m_selectionAnnounced = false;
        m_body->viewport()->update();
    }
}

void ListUI::announceSelection()
{
    const int index = m_selected;
    // Sends itemSelect with the same row as old and new, then itemClick; rows that cannot be
    // selected send nothing.
    if (index < 0 || index >= rowCount() || !m_rows[static_cast<std::size_t>(index)].selectable) {
        return;
    }
    m_selectionAnnounced = true;
    notify(events::itemSelect, index, index);
    notify(events::itemClick, index);
}

void ListUI::sortByColumn(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount()) {
        return;
    }
    // rowOrder gives, for each new place, the old index of the row. The selection follows its row:
    // with row 0 selected and an order of [2,0,1], it becomes 1. Template controls move with their
    // rows.
    const std::vector<std::size_t> sorted = rowOrder(m_rows, column, order);
    std::vector<ListRow> rows;
    rows.reserve(m_rows.size());
    int selected = -1;
    for (const std::size_t from : sorted) {
        if (static_cast<int>(from) == m_selected) {
            selected = static_cast<int>(rows.size());
        }
        rows.push_back(std::move(m_rows[from]));
    }
    m_rows = std::move(rows);
    m_selected = selected;
    m_hot = -1;
    m_sortColumn = column;
    m_sortOrder = order;
    showSortIndicator();
    rowsChanged();
    if (m_selected >= 0) {
        m_body->scrollToRow(m_selected);
    }
}

void ListUI::headerClicked(int column)
{
    if (!m_sortable) {
        return;
    }
    // A first click sorts ascending, and a second click on the same column sorts descending. A
    // third click sorts ascending again, since the order is no longer ascending; another column
    // always starts ascending.
    const bool again = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder;
    sortByColumn(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void ListUI::showSortIndicator()
{
    for (int index = 0; index < columnCount(); ++index) {
        // Only the sort column shows an arrow; with m_sortColumn at -1, every arrow is cleared.
        column(index)->setSortIndicator(index == m_sortColumn ? std::optional(m_sortOrder) : std::nullopt);
    }
}

void ListUI::clickCheck(int index)
{
    if (index < 0 || index >= rowCount() || checkColumn() < 0) {
        return;
    }
    ListRow& row = m_rows[static_cast<std::size_t>(index)];
    // Partial and Unchecked both become Checked, and Checked becomes Unchecked. The new state is
    // sent as its enum value.
    row.check = row.check == CheckState::Checked ? CheckState::Unchecked : CheckState::Checked;
    m_body->viewport()->update();
    notify(events::listCheckClick, index, static_cast<qint64>(row.check));
}

void ListUI::scrollToTop()
{
    runOnGuiThread(*this, [this] { m_body->verticalScrollBar()->setValue(0); });
}

QFont ListUI::itemFont() const
{
    // A valid itemfont picks from the window's font table; otherwise the widget's own font is
    // used.
    return m_item.font >= 0 ? resources().fonts.font(m_item.font) : font();
}

int ListUI::cellWidthFor(const QString& text) const
{
    // The width a cell needs to show `text` uncut: its advance, both side paddings, and 1 pixel
    // more. For example, text 50 wide with the default padding of 0 gives 51.
    return QFontMetrics(itemFont()).horizontalAdvance(text) + m_item.textPadding.left() +
        m_item.textPadding.right() + 1;
}

QRect ListUI::cellTextRect(const ListCell& cell, const QRect& cellRect) const
{
    // The text area is the cell less the padding, moved right by the picture's width plus a
    // 7-pixel gap. The width comes from dest, else the source rectangle, and only otherwise from
    // cutting the image.
    QRect textRect = cellRect.marginsRemoved(m_item.textPadding);
    if (!cell.image.isEmpty()) {
        int pictureWidth = 0;
        if (cell.image.dest) {
            pictureWidth = cell.image.dest->width();
        } else if (cell.image.source) {
            pictureWidth = cell.image.source->width();
        } else {
            pictureWidth = cutImage(cell.image).width();
        }
        if (pictureWidth > 0) {
            textRect.setLeft(textRect.left() + pictureWidth + 7);
        }
    }
    return textRect;
}

QString ListUI::shownCellText(int index, int column) const
{
    if (index < 0 || index >= rowCount() || column < 0) {
        return QString();
    }
    const ListRow& row = m_rows[static_cast<std::size_t>(index)];
    const std::vector<std::pair<int, int>> spans = columnSpans();
    if (static_cast<std::size_t>(column) >= row.cells.size() ||
        static_cast<std::size_t>(column) >= spans.size()) {
        return QString();
    }
    const ListCell& cell = row.cells[static_cast<std::size_t>(column)];
    // Only the width matters for the cut, so a one-pixel-high rectangle stands in for the row.
    const QRect cellRect(spans[static_cast<std::size_t>(column)].first, 0,
                         spans[static_cast<std::size_t>(column)].second, 1);
    return fittedText(cell, QFontMetrics(itemFont()), cellTextRect(cell, cellRect).width());
}

QString ListUI::cellToolTip(const QPoint& point) const
{
    const int index = rowAt(point);
    const int column = columnAt(point);
    if (index < 0 || column < 0 || column == checkColumn()) {
        return QString();
    }
    const ListRow& row = m_rows[static_cast<std::size_t>(index)];
    // Template rows and Wrap cells, which show all their lines, get no tooltip; neither does the
    // check-box column.
    if (row.content != nullptr || static_cast<std::size_t>(column) >= row.cells.size() ||
        row.cells[static_cast<std::size_t>(column)].style == CellStyle::Wrap) {
        return QString();
    }
    const QString& whole = row.cells[static_cast<std::size_t>(column)].text;
    // The shown text is compared with the one-line form, so text that only had its line breaks
    // turned to spaces but still fits gets no tooltip. The tip shows the original text, breaks
    // included.
    return shownCellText(index, column) != oneLine(whole) ? whole : QString();
}

int ListUI::columnAt(const QPoint& point) const
{
    const std::vector<std::pair<int, int>> spans = columnSpans();
    for (std::size_t index = 0; index < spans.size(); ++index) {
        // Hidden columns have width 0 and are never hit; x is in view coordinates, like the spans.
        if (spans[index].second > 0 && point.x() >= spans[index].first &&
            point.x() < spans[index].first + spans[index].second) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

int ListUI::rowAt(const QPoint& point) const
{
    ensureOffsets();
    const int y = point.y() + m_body->scrollOffset();
    // A point above the view or below the last row gives -1; y is in content coordinates.
    if (point.y() < 0 || m_rows.empty() || y >= m_offsets.back()) {
        return -1;
    }
    // Hidden rows share their offset with the next row, and upper_bound goes past all equal
    // entries. With offsets [0,30,30,80] and y=40, the search stops at 80, giving row 2 rather
    // than hidden row 1.
    const auto above = std::upper_bound(m_offsets.begin(), m_offsets.end(), y);
    int index = static_cast<int>(above - m_offsets.begin()) - 1;
    // Hidden rows have no height; the row found is the visible one that holds y.
    while (index < rowCount() && heightOf(m_rows[static_cast<std::size_t>(index)]) == 0) {
        ++index;
    }
    return index < rowCount() ? index : -1;
}

QRect ListUI::rowRect(int index) const
{
    ensureOffsets();
    // An index out of range gives an empty rectangle; a hidden row gives one of height 0.
    if (index < 0 || index >= rowCount()) {
        return QRect();
    }
    const int top = m_offsets[static_cast<std::size_t>(index)] - m_body->scrollOffset();
    return QRect(0, top, m_body->viewport()->width(),
                 m_offsets[static_cast<std::size_t>(index) + 1] - m_offsets[static_cast<std::size_t>(index)]);
}

QRect ListUI::checkBoxRect(int index) const
{
    const int column = checkColumn();
    const QRect row = rowRect(index);
    // The empty-row test comes before m_rows is indexed, so out-of-range and hidden rows return
    // early. Template rows have no check box.
    if (column < 0 || row.isEmpty() || m_rows[static_cast<std::size_t>(index)].content != nullptr) {
        return QRect();
    }
    const auto spans = columnSpans();
    const auto& span = spans[static_cast<std::size_t>(column)];
    return checkBoxRectIn(QRect(span.first, row.top(), span.second, row.height()));
}

} // namespace lumidex::toolkit
