// The measuring label.
#include "toolkit/CLabelExUI.h"

#include "toolkit/AttributeValues.h"
#include "toolkit/ContainerUI.h"

#include <QResizeEvent>

namespace lumidex::toolkit {

CLabelExUI::CLabelExUI(QWidget* parent)
    : ControlWidget(parent)
{
    look().wrap = true;
    look().align = Qt::AlignLeft | Qt::AlignTop;
}

bool CLabelExUI::applyAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("autoheight")) {
        const std::optional<bool> flag = parseBool(value);
        m_autoHeight = flag.value_or(false);
        return flag.has_value();
    }
    return ControlWidget::applyAttribute(name, value);
}

int CLabelExUI::neededHeight(int width) const
{
    const int outer = width > 0 ? width : (hints().width > 0 ? hints().width : this->width());
    const QMargins padding = look().textPadding;
    const int inner = std::max(1, outer - padding.left() - padding.right());
    return measureMarkupText(look().text, textStyle(), resources().fonts, inner).height() + padding.top() +
        padding.bottom();
}

void CLabelExUI::applyText(const QString& text)
{
    ControlWidget::applyText(text);
    fitHeight();
}

void CLabelExUI::resizeEvent(QResizeEvent* event)
{
    ControlWidget::resizeEvent(event);
    if (event != nullptr && event->oldSize().width() != width()) {
        fitHeight();
    }
}

void CLabelExUI::fitHeight()
{
    if (!m_autoHeight) {
        return;
    }
    const int height = neededHeight();
    if (height != hints().height) {
        hints().height = height;
        if (ContainerUI* container = parentContainer()) {
            container->relayout();
        }
    }
}

} // namespace lumidex::toolkit
