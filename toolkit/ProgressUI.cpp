// The progress bar.
#include "toolkit/ProgressUI.h"

#include "toolkit/AttributeValues.h"
#include "toolkit/GuiThread.h"
#include "toolkit/SkinImages.h"

#include <QPainter>
#include <QPainterPath>

namespace lumidex::toolkit {

ProgressUI::ProgressUI(QWidget* parent)
    : ControlWidget(parent)
{
    look().align = Qt::AlignCenter;
}

bool ProgressUI::applyAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("min") || name == QLatin1String("max") || name == QLatin1String("value")) {
        const std::optional<int> number = parseInt(value);
        if (!number) {
            return false;
        }
        if (name == QLatin1String("min")) {
            m_minimum = *number;
        } else if (name == QLatin1String("max")) {
            m_maximum = *number;
        } else {
            m_value = *number;
        }
        m_maximum = std::max(m_maximum, m_minimum);
        m_value = std::clamp(m_value, m_minimum, m_maximum);
        return true;
    }
    if (name == QLatin1String("foreimage")) {
        QString problem;
        m_foreImage = parseImageSpec(value, &problem);
        return problem.isEmpty();
    }
    if (name == QLatin1String("forecolor")) {
        const std::optional<QColor> color = parseColor(value);
        m_foreColor = color.value_or(m_foreColor);
        return color.has_value();
    }
    return ControlWidget::applyAttribute(name, value);
}

void ProgressUI::setValue(int value)
{
    runOnGuiThread(*this, [this, value] {
        m_value = std::clamp(value, m_minimum, m_maximum);
        update();
    });
}

void ProgressUI::paintBackground(QPainter& painter)
{
    if (!look().bkColor.isValid() && look().bkImage.isEmpty()) {
        QPainterPath track;
        track.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(track, QColor(0xE6, 0xEA, 0xF0));
        return;
    }
    ControlWidget::paintBackground(painter);
}

void ProgressUI::paintContent(QPainter& painter)
{
    const int span = m_maximum - m_minimum;
    const int filled = span > 0 ? static_cast<int>(qint64(width()) * (m_value - m_minimum) / span) : 0;
    if (filled > 0) {
        const QRect part(0, 0, filled, height());
        if (!m_foreImage.isEmpty()) {
            paintImage(painter, part, m_foreImage);
        } else {
            QPainterPath bar;
            bar.addRoundedRect(QRectF(part), height() / 2.0, height() / 2.0);
            painter.fillPath(bar, m_foreColor);
        }
    }
    ControlWidget::paintContent(painter);
}

} // namespace lumidex::toolkit
