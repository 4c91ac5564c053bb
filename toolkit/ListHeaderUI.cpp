// List headers and their column geometry.
#include "toolkit/ListHeaderUI.h"

#include "toolkit/AttributeValues.h"
#include "toolkit/GuiThread.h"

#include <QPainter>

namespace lumidex::toolkit {

ListHeaderItemUI::ListHeaderItemUI(QWidget* parent)
    : ControlWidget(parent)
{
    look().textPadding = QMargins(8, 0, 4, 0);
    look().ellipsis = true;
}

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
    runOnGuiThread(*this, [this, title, width, visible] {
        hints().width = std::max(0, width);
        Control::applyText(title);
        Control::setVisible(visible);
        if (ContainerUI* header = parentContainer()) {
            header->relayout();
        }
    });
}

void ListHeaderItemUI::paintContent(QPainter& painter)
{
    ControlWidget::paintContent(painter);
    // A thin divider at the right edge separates the titles.
    painter.setPen(QColor(0xDD, 0xE2, 0xE8));
    painter.drawLine(width() - 1, height() / 4, width() - 1, height() * 3 / 4);
}

ListHeaderUI::ListHeaderUI(QWidget* parent)
    : HorizontalLayoutUI(parent)
{ }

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
    const std::vector<ListHeaderItemUI*> all = columns();
    std::vector<std::pair<int, int>> spans(all.size(), {0, 0});
    int fixed = 0;
    int shared = 0;
    for (const ListHeaderItemUI* column : all) {
        if (!column->isVisible()) {
            continue;
        }
        if (column->hints().width > 0) {
            fixed += std::max(column->hints().width, column->hints().minWidth);
        } else {
            ++shared;
        }
    }
    const int each = shared > 0 ? std::max(0, (width - fixed) / shared) : 0;
    int left = 0;
    for (std::size_t index = 0; index < all.size(); ++index) {
        const ListHeaderItemUI& column = *all[index];
        if (!column.isVisible()) {
            spans[index] = {left, 0};
            continue;
        }
        const int span = column.hints().width > 0 ? std::max(column.hints().width, column.hints().minWidth)
                                                  : std::max(each, column.hints().minWidth);
        spans[index] = {left, span};
        left += span;
    }
    return spans;
}

} // namespace lumidex::toolkit
