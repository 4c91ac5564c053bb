// Painting of the shared control look.
#include "toolkit/ControlWidget.h"

#include "toolkit/SkinImages.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lumidex::toolkit {

// QWidget is the first base, so it is fully built before Control stores its reference to this same
// object.
ControlWidget::ControlWidget(QWidget* parent)
    : QWidget(parent)
    , Control(static_cast<QWidget&>(*this))
{ }

QColor ControlWidget::currentTextColor() const
{
    return isEnabled() ? look().textColor : look().disabledTextColor;
}

TextStyle ControlWidget::textStyle() const
{
    TextStyle style;
    style.font = font();
    style.color = currentTextColor();
    style.align = look().align;
    style.wrap = look().wrap;
    style.ellipsis = look().ellipsis;
    style.markup = look().markup;
    return style;
}

// The border is painted last, so it lies over the background and the content.
void ControlWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintBackground(painter);
    paintContent(painter);
    if (look().borderColor.isValid() && look().borderSize > 0) {
        paintBorder(painter, look().borderColor);
    }
}

// With borderRound the colour fill follows the rounded outline. The background picture is drawn
// after the colour, on top of it, even when there is no colour.
void ControlWidget::paintBackground(QPainter& painter)
{
    if (look().bkColor.isValid()) {
        if (look().borderRound > 0) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), look().borderRound, look().borderRound);
            painter.fillPath(path, look().bkColor);
        } else {
            painter.fillRect(rect(), look().bkColor);
        }
    }
    paintImage(painter, rect(), look().bkImage);
}

void ControlWidget::paintBorder(QPainter& painter, const QColor& color)
{
    // A pen stroke is centred on its path, so the rectangle is inset by half the pen width to keep
    // the stroke inside the widget. For example, borderSize 3 insets each side by 1.5 pixels.
    const qreal half = look().borderSize / 2.0;
    QPen pen(color, look().borderSize);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF inner = QRectF(rect()).adjusted(half, half, -half, -half);
    if (look().borderRound > 0) {
        painter.drawRoundedRect(inner, look().borderRound, look().borderRound);
    } else {
        painter.drawRect(inner);
    }
}

// The text is laid out in the widget's rectangle minus textPadding.
void ControlWidget::paintContent(QPainter& painter)
{
    drawMarkupText(painter, rect().marginsRemoved(look().textPadding), look().text, textStyle(),
                   resources().fonts);
}

LabelUI::LabelUI(QWidget* parent)
    : ControlWidget(parent)
{ }

TextUI::TextUI(QWidget* parent)
    : ControlWidget(parent)
{ }

// Only a left-button press arms the click. Accepting the press keeps it from reaching the parent
// widgets.
void TextUI::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

// A click needs a left press and a left release inside the widget while it is enabled. m_pressed
// is cleared on both paths, so the next click needs a fresh press.
void TextUI::mouseReleaseEvent(QMouseEvent* event)
{
    const bool inside = rect().contains(event->position().toPoint());
    if (m_pressed && inside && event->button() == Qt::LeftButton && isEnabled()) {
        m_pressed = false;
        notify(events::click);
        return;
    }
    m_pressed = false;
}

} // namespace lumidex::toolkit
