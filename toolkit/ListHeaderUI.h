// The header of a list: one named header item per column. An item's width gives its column's
// width (0: the column takes what is left), hiding an item hides its column, and an item with
// checkbox='true' makes its column the check-box column of the rows. The header follows the
// list's horizontal scrolling. In a list that allows it, dragging the divider at an item's
// right edge sets its column's width, and a click on an item's title sorts by its column.
#pragma once

#include "toolkit/ContainerUI.h"

#include <optional>

namespace lumidex::toolkit {

class ListUI;

class ListHeaderItemUI : public ControlWidget
{
public:
    explicit ListHeaderItemUI(QWidget* parent = nullptr);
    bool applyAttribute(const QString& name, const QString& value) override;
    bool isCheckColumn() const { return m_checkColumn; }
    bool blocksCaptionDrag() const override { return true; }

    // Sets title, width and visibility in one go; safe from any thread.
    void setColumn(const QString& title, int width, bool visible);
    // The arrow that shows the list is sorted by this column; none by default.
    void setSortIndicator(std::optional<Qt::SortOrder> order);
    std::optional<Qt::SortOrder> sortIndicator() const { return m_sorted; }

    // The narrowest a user can make a column.
    static constexpr int narrowest = 24;

protected:
    void paintContent(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ListUI* list() const;
    // Places the columns again and lets the list follow.
    void relayoutColumns();
    // The column whose divider lies under `x` (this item's right edge, or the left edge that is
    // the previous column's divider); null away from a divider or when columns keep their width.
    ListHeaderItemUI* dividerAt(int x);

    bool m_checkColumn = false;
    std::optional<Qt::SortOrder> m_sorted;
    bool m_pressed = false;
    ListHeaderItemUI* m_resizing = nullptr;
    int m_pressX = 0; // global
    int m_startWidth = 0;
};

class ListHeaderUI : public HorizontalLayoutUI
{
public:
    explicit ListHeaderUI(QWidget* parent = nullptr);

    void finishBuilding() override { placeColumns(); }
    void childVisibilityChanged(Control& child) override;

    std::vector<ListHeaderItemUI*> columns() const;

    // The left edge and width of every column for a list `width` wide; hidden columns get a
    // width of 0. Columns of width 0 share what the fixed ones leave, but never get less than
    // their minimum width, nor less than `restMinimum` unless their minimum says otherwise.
    std::vector<std::pair<int, int>> columnSpans(int width) const;
    static constexpr int restMinimum = 80;

    // Places the items by columnSpans for the width the list's rows have, moved left by the
    // list's horizontal scroll.
    void placeColumns();
    void setScrollOffset(int offset);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_scroll = 0;
};

} // namespace lumidex::toolkit
