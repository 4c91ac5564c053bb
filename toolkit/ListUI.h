// A list with an optional header of named columns, a check-box column, and rows that each
// have their own height. Rows are data (cells drawn by the list) or controls built from a row
// template of the skin package. Only the rows on view are drawn, so long lists stay quick; rows
// made on view have controls only while they are on view, so a list of many template rows costs
// no more than the few that can be seen.
//
// A list that allows it sorts its rows by a column when the column's title is clicked (again:
// the other way round) and lets the user drag the header's dividers; a list wider than its
// room scrolls sideways. A cell too narrow for its text ends in "…" and shows the whole text
// as its tooltip.
//
// Keys: Up, Down, Page Up, Page Down, Home and End move the selection, which stays in view,
// without announcing it; Enter announces the selected row as a click would, Space flips its box.
//
// Events: "itemselect" (wParam the new row, lParam the old one), "itemclick" (wParam the row),
// "list_item_dbclick" (wParam the row), "list_check_click" (wParam the row, lParam the new
// check state as 0, 1 or 2). The row setters are safe from any thread.
#pragma once

#include "toolkit/ContainerUI.h"
#include "toolkit/ListTypes.h"

#include <functional>
#include <vector>

namespace lumidex::toolkit {

class ListHeaderUI;
class ListHeaderItemUI;
class ListBodyUI;

class ListUI : public VerticalLayoutUI
{
public:
    explicit ListUI(QWidget* parent = nullptr);
    ~ListUI() override;

    bool applyAttribute(const QString& name, const QString& value) override;
    void finishBuilding() override;

    // Columns (the header items in order); null for an index the header does not have.
    ListHeaderUI* header() const;
    int columnCount() const;
    ListHeaderItemUI* column(int index) const;
    int checkColumn() const; // -1 when no column shows check boxes

    // Row changes, safe from any thread. An index out of range is ignored.
    void addRow(ListRow row);
    void insertRow(int index, ListRow row);
    // Inserts `rows` in their order before `index` (clamped to the list), laid out once: a
    // window that receives rows in batches keeps a long list quick.
    void insertRows(int index, std::vector<ListRow> rows);
    void removeAll();
    // Replaces every row at once: a long list is laid out once, not once per row.
    void setRows(std::vector<ListRow> rows);
    void setRowCheck(int index, CheckState state);
    void setAllChecks(CheckState state);
    void setRowHidden(int index, bool hidden);
    void setRowTag(int index, quintptr tag);
    void setRowTextColor(int index, const QColor& color);
    void setRowHeight(int index, int height);
    // Sets the heights of the rows from `first` on at once: a long list is laid out once.
    void setRowHeights(int first, std::vector<int> heights);
    void setCellText(int index, int column, const QString& text);

    // Sorting by a column (GUI thread). The rows keep their check state, tag and hidden flag,
    // the selection stays on its row. Filling the list anew (setRows) leaves it unsorted.
    void setSortable(bool sortable) { m_sortable = sortable; }
    bool sortable() const { return m_sortable; }
    void sortByColumn(int column, Qt::SortOrder order);
    int sortColumn() const { return m_sortColumn; } // -1: as filled
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // What a click on column `column`'s title does in a sortable list.
    void headerClicked(int column);

    // Whether the user may drag the header's dividers.
    void setColumnsResizable(bool resizable) { m_columnsResizable = resizable; }
    bool columnsResizable() const { return m_columnsResizable; }
    // Called by the header once a column's width or visibility changed.
    void columnsChanged();
    // The width the columns share: the rows' visible width.
    int rowsWidth() const;

    // Adds a row made from the row template `layoutPath` (GUI thread). Returns the template's
    // root control, whose controls can then be found by name and filled; the row is `height`
    // high (0: the template's own height, else the list's item height).
    Control* addTemplateRow(const QString& layoutPath, int height = 0);

    // Makes the controls of the made-on-view row `index` (ListRow::madeOnView), usually with
    // buildTemplate; null leaves the row empty. Called on the GUI thread while laying rows out.
    using RowMaker = std::function<Control*(int index)>;
    void setRowMaker(RowMaker maker);
    // Builds the row template `layoutPath` in the list's body, not yet placed (GUI thread).
    Control* buildTemplate(const QString& layoutPath);

    // Reading rows, GUI thread.
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    const ListRow& row(int index) const { return m_rows.at(static_cast<std::size_t>(index)); }
    int selectedRow() const { return m_selected; }

    // Selects a row as a click would (sends "itemselect" when the selection changes); -1
    // clears the selection. Safe from any thread.
    void selectRow(int index);
    // What a click on the check box of a row does: flips it and sends "list_check_click".
    void clickCheck(int index);
    void scrollToTop();

    int itemHeight() const { return m_itemHeight; }
    // The column width at which a cell shows `text` whole, in the rows' font and padding.
    int cellWidthFor(const QString& text) const;

    // Geometry for the body and for tests: the row at a point of the body's viewport, and the
    // rectangle of a row and of its check box in viewport coordinates.
    int rowAt(const QPoint& point) const;
    int columnAt(const QPoint& point) const;
    QRect rowRect(int index) const;
    QRect checkBoxRect(int index) const;

    // The text a cell shows, on one line and cut with "…" to its column; empty for no cell.
    QString shownCellText(int index, int column) const;
    // The tooltip at a point of the viewport: the whole text of a cell that is cut, else empty.
    QString cellToolTip(const QPoint& point) const;
    int horizontalScroll() const;

private:
    friend class ListBodyUI;

    struct ItemLook
    {
        QColor textColor = QColor(0x40, 0x40, 0x40);
        QColor hotBkColor = QColor(0xF2, 0xF7, 0xFD);
        QColor selectedBkColor = QColor(0xE1, 0xEE, 0xFC);
        QColor lineColor = QColor(0xEC, 0xEF, 0xF3);
        int font = -1;
        QMargins textPadding = QMargins(8, 0, 8, 0);
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    };

    void rowsChanged();
    void layoutTemplateRows();
    void ensureOffsets() const;
    int heightOf(const ListRow& row) const;
    std::vector<std::pair<int, int>> columnSpans() const;
    void select(int index);
    void moveSelection(int index);
    void announceSelection();
    void setCheck(int index, CheckState state);
    void showSortIndicator();
    QFont itemFont() const;
    // The rectangle a cell's text takes within the cell's rectangle (after padding and picture).
    QRect cellTextRect(const ListCell& cell, const QRect& cellRect) const;

    ListBodyUI* m_body = nullptr;
    std::vector<ListRow> m_rows;
    mutable std::vector<int> m_offsets; // top of each row, and the total height at the end
    mutable bool m_offsetsValid = false;
    int m_selected = -1;
    bool m_selectionAnnounced = true; // false after keys moved the selection
    bool m_sortable = false;
    bool m_columnsResizable = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_hot = -1;
    int m_itemHeight = 30;
    bool m_headerVisible = true;
    ItemLook m_item;
    RowMaker m_makeRow;
};

} // namespace lumidex::toolkit
