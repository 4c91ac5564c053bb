// The fading button.
#include "toolkit/CButtonExUI.h"

#include "toolkit/AttributeValues.h"
#include "toolkit/SkinImages.h"

#include <QPainter>
#include <QPainterPath>

namespace lumidex::toolkit {

CButtonExUI::CButtonExUI(QWidget* parent)
    : ButtonUI(parent)
{
    // A full fade takes 160 ms.
    m_fade.setDuration(160);
    // Each animation step stores the new level and repaints, so painting always reads the current
    // fade.
    QObject::connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hotLevel = value.toReal();
        update();
    });
}

bool CButtonExUI::applyAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("icon")) {
        QString problem;
        m_icon = parseImageSpec(value, &problem);
        return problem.isEmpty();
    }
    if (name == QLatin1String("iconsize")) {
        const std::optional<QSize> size = parseSize(value);
        m_iconSize = size.value_or(m_iconSize);
        return size.has_value();
    }
    return ButtonUI::applyAttribute(name, value);
}

void CButtonExUI::fadeTo(qreal level)
{
    // The fade restarts from the level now shown. Example: leaving at level 0.4 fades from 0.4 to
    // 0 over the full 160 ms, with no jump.
    m_fade.stop();
    m_fade.setStartValue(m_hotLevel);
    m_fade.setEndValue(level);
    m_fade.start();
}

void CButtonExUI::enterEvent(QEnterEvent* event)
{
    ButtonUI::enterEvent(event);
    // The base class marks the button hot first; the fade then only changes how strongly the hot
    // look is drawn.
    fadeTo(1.0);
}

void CButtonExUI::leaveEvent(QEvent* event)
{
    ButtonUI::leaveEvent(event);
    fadeTo(0.0);
}

void CButtonExUI::paintBackground(QPainter& painter)
{
    ControlWidget::paintBackground(painter);
    // A disabled button skips the fade and draws one layer: the disabled look, or the normal
    // picture if it has none.
    if (!isEnabled()) {
        if (m_disabled.bkColor.isValid()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), look().borderRound, look().borderRound);
            painter.fillPath(path, m_disabled.bkColor);
        }
        paintImage(painter, rect(), m_disabled.image.isEmpty() ? m_normal.image : m_disabled.image);
        return;
    }
    // The normal look is always drawn fully, then the top layer over it. A pushed button uses the
    // pushed look at full opacity; otherwise the hot look is drawn at the current fade level.
    const StateLook& top = isPushed() ? m_pushedLook : m_hotLook;
    const qreal level = isPushed() ? 1.0 : m_hotLevel;
    for (const auto& [state, opacity] :
         {std::pair<const StateLook*, qreal> {&m_normal, 1.0}, {&top, level}}) {
        // A layer at zero opacity is skipped, so an idle button draws only its normal look.
        if (opacity <= 0) {
            continue;
        }
        painter.setOpacity(opacity);
        if (state->bkColor.isValid()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), look().borderRound, look().borderRound);
            painter.fillPath(path, state->bkColor);
        }
        paintImage(painter, rect(), state->image);
    }
    // Opacity is reset so the content is not drawn faded.
    painter.setOpacity(1.0);
}

void CButtonExUI::paintContent(QPainter& painter)
{
    if (m_icon.isEmpty()) {
        ButtonUI::paintContent(painter);
        return;
    }
    const QRect area = rect().marginsRemoved(look().textPadding);
    // The icon sits at the left of the padded area, centred vertically. Example: an area 30 high
    // and an 18-high icon puts its top 6 px below the area top.
    const QRect iconRect(area.left(), area.top() + (area.height() - m_iconSize.height()) / 2,
                         m_iconSize.width(), m_iconSize.height());
    paintImage(painter, iconRect, m_icon);
    TextStyle style = textStyle();
    style.color = currentTextColor();
    // The text starts past the icon with an 8 px gap and uses the state's text colour.
    drawMarkupText(painter, area.adjusted(m_iconSize.width() + 8, 0, 0, 0), look().text, style,
                   resources().fonts);
}

} // namespace lumidex::toolkit
