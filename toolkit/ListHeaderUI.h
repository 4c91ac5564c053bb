// The header of a list: one named header item per column. An item's width gives its column's
// width (0: the column takes what is left), hiding an item hides its column, and an item with
// checkbox='true' makes its column the check-box column of the rows.
#pragma once

#include "toolkit/ContainerUI.h"

namespace lumidex::toolkit {

class ListHeaderItemUI : public ControlWidget
{
public:
    explicit ListHeaderItemUI(QWidget* parent = nullptr);
    bool applyAttribute(const QString& name, const QString& value) override;
    bool isCheckColumn() const { return m_checkColumn; }

    // Sets title, width and visibility in one go; safe from any thread.
    void setColumn(const QString& title, int width, bool visible);

protected:
    void paintContent(QPainter& painter) override;

private:
    bool m_checkColumn = false;
};

class ListHeaderUI : public HorizontalLayoutUI
{
public:
    explicit ListHeaderUI(QWidget* parent = nullptr);

    std::vector<ListHeaderItemUI*> columns() const;

    // The left edge and width of every column for a list `width` wide; hidden columns get a
    // width of 0. Columns of width 0 share what the fixed ones leave, but never get less than
    // their minimum width.
    std::vector<std::pair<int, int>> columnSpans(int width) const;
};

} // namespace lumidex::toolkit
