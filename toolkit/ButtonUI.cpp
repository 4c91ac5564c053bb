// Buttons, options and check boxes.
#include "toolkit/ButtonUI.h"

#include "toolkit/AttributeValues.h"
#include "toolkit/GuiThread.h"
#include "toolkit/SkinImages.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lumidex::toolkit {

ButtonUI::ButtonUI(QWidget* parent)
    : ControlWidget(parent)
{
    // Text is centred by default; CheckBoxUI changes this to left alignment.
    look().align = Qt::AlignCenter;
    setCursor(Qt::PointingHandCursor);
}

// Returns false when the prefix does not match, so applyAttribute can try the next state. Example:
// "hotimage" with prefix "hot" leaves "image". A bad colour still overwrites the field with an
// invalid QColor, which painting treats as unset, and returns false.
bool ButtonUI::applyStateAttribute(const QString& name, const QString& value, const QString& prefix,
                                   StateLook& target)
{
    if (!name.startsWith(prefix)) {
        return false;
    }
    const QString rest = name.mid(prefix.size());
    if (rest == QLatin1String("image")) {
        QString problem;
        target.image = parseImageSpec(value, &problem);
        return problem.isEmpty();
    }
    if (rest == QLatin1String("textcolor")) {
        const std::optional<QColor> color = parseColor(value);
        target.textColor = color.value_or(QColor());
        return color.has_value();
    }
    if (rest == QLatin1String("bkcolor")) {
        const std::optional<QColor> color = parseColor(value);
        target.bkColor = color.value_or(QColor());
        return color.has_value();
    }
    return false;
}

bool ButtonUI::applyAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("foreimage")) {
        QString problem;
        m_foreImage = parseImageSpec(value, &problem);
        return problem.isEmpty();
    }
    // The chain stops at the first true. A name no state accepts, or a state attribute with a bad
    // value, goes on to the base class.
    return applyStateAttribute(name, value, QStringLiteral("normal"), m_normal) ||
        applyStateAttribute(name, value, QStringLiteral("hot"), m_hotLook) ||
        applyStateAttribute(name, value, QStringLiteral("pushed"), m_pushedLook) ||
        applyStateAttribute(name, value, QStringLiteral("disabled"), m_disabled) ||
        ControlWidget::applyAttribute(name, value);
}

// Priority is disabled, then pushed, then hot, then normal. So a pushed button under the mouse
// shows the pushed look.
const ButtonUI::StateLook* ButtonUI::currentStateLook() const
{
    if (!isEnabled()) {
        return &m_disabled;
    }
    if (m_pushed) {
        return &m_pushedLook;
    }
    if (m_hot) {
        return &m_hotLook;
    }
    return &m_normal;
}

QColor ButtonUI::currentTextColor() const
{
    const StateLook* state = currentStateLook();
    // An invalid colour means the state set none, so the control's own text colour is used.
    if (state != nullptr && state->textColor.isValid()) {
        return state->textColor;
    }
    return ControlWidget::currentTextColor();
}

void ButtonUI::paintBackground(QPainter& painter)
{
    ControlWidget::paintBackground(painter);
    const StateLook* state = currentStateLook();
    if (state == nullptr) {
        return;
    }
    if (state->bkColor.isValid()) {
        QPainterPath path;
        // The state colour is clipped to the same rounded corners as the control look.
        path.addRoundedRect(QRectF(rect()), look().borderRound, look().borderRound);
        painter.fillPath(path, state->bkColor);
    }
    // A state without its own picture falls back to the normal one.
    paintImage(painter, rect(), state->image.isEmpty() ? m_normal.image : state->image);
}

void ButtonUI::paintContent(QPainter& painter)
{
    // The fore image is drawn first, so the base class content is painted over it.
    paintImage(painter, rect(), currentForeImage());
    ControlWidget::paintContent(painter);
}

void ButtonUI::enterEvent(QEnterEvent* event)
{
    m_hot = true;
    update();
    ControlWidget::enterEvent(event);
}

void ButtonUI::leaveEvent(QEvent* event)
{
    m_hot = false;
    // Leaving also drops the pushed state. A press dragged out and released outside then gives no
    // click, because the release checks wasPushed.
    m_pushed = false;
    update();
    ControlWidget::leaveEvent(event);
}

void ButtonUI::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pushed = true;
        update();
    }
    // Every button's press is accepted, so the event does not pass to the parent widget.
    event->accept();
}

void ButtonUI::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A second quick press is one more press, not a different gesture.
    mousePressEvent(event);
}

void ButtonUI::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPushed = m_pushed;
    m_pushed = false;
    update();
    event->accept();
    // A click needs three things: a left press that began here and was not cancelled by leaving, a
    // left release, and the release point inside the button.
    if (wasPushed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        performClick();
    }
}

void ButtonUI::performClick()
{
    if (!isEnabled() || !isVisible()) {
        return;
    }
    clicked();
}

// Subclasses override this to change their selection before or instead of sending the event.
void ButtonUI::clicked()
{
    notify(events::click);
}

OptionUI::OptionUI(QWidget* parent)
    : ButtonUI(parent)
{ }

bool OptionUI::applyAttribute(const QString& name, const QString& value)
{
    // The value is stored as given; an empty group means the option stands alone and toggles.
    if (name == QLatin1String("group")) {
        m_group = value;
        return true;
    }
    if (name == QLatin1String("selectedforeimage")) {
        QString problem;
        m_selectedForeImage = parseImageSpec(value, &problem);
        return problem.isEmpty();
    }
    if (name == QLatin1String("selected")) {
        const std::optional<bool> selected = parseBool(value);
        if (!selected) {
            return false;
        }
        // During layout loading no selectchanged is sent, but in a group the other options are
        // still deselected.
        changeSelection(*selected, false);
        return true;
    }
    return applyStateAttribute(name, value, QStringLiteral("selectedhot"), m_selectedHotLook) ||
        applyStateAttribute(name, value, QStringLiteral("selected"), m_selectedLook) ||
        ButtonUI::applyAttribute(name, value);
}

const ButtonUI::StateLook* OptionUI::currentStateLook() const
{
    if (!m_selected) {
        return ButtonUI::currentStateLook();
    }
    // The selected-hot look is used only when it has its own image. A disabled selected option
    // shows the selected look, not the disabled one.
    if (isEnabled() && (isHot() || isPushed()) && !m_selectedHotLook.image.isEmpty()) {
        return &m_selectedHotLook;
    }
    return &m_selectedLook;
}

const ImageSpec& OptionUI::currentForeImage() const
{
    return m_selected && !m_selectedForeImage.isEmpty() ? m_selectedForeImage : ButtonUI::currentForeImage();
}

void OptionUI::clicked()
{
    // An ungrouped option toggles. A grouped one only becomes selected, so clicking the selected
    // member changes nothing, yet "click" is still sent.
    if (m_group.isEmpty()) {
        changeSelection(!m_selected, true);
    } else if (!m_selected) {
        changeSelection(true, true);
    }
    notify(events::click);
}

void OptionUI::setSelected(bool selected, bool notifyChange)
{
    runOnGuiThread(*this, [this, selected, notifyChange] { changeSelection(selected, notifyChange); });
}

void OptionUI::changeSelection(bool selected, bool notifyChange)
{
    // An unchanged state returns early, so repeated calls send no notification.
    if (m_selected == selected) {
        return;
    }
    m_selected = selected;
    if (selected && !m_group.isEmpty()) {
        // Every widget under the top-level window is searched. Other members of the group are
        // cleared directly, without going through changeSelection, so they get no selectchanged.
        for (QWidget* other : window()->findChildren<QWidget*>()) {
            auto* option = dynamic_cast<OptionUI*>(other);
            if (option != nullptr && option != this && option->m_group == m_group && option->m_selected) {
                option->m_selected = false;
                option->update();
            }
        }
    }
    update();
    // A grouped option reports only on becoming selected, with 1. An ungrouped one reports both
    // ways, with 1 or 0.
    if (notifyChange && (selected || m_group.isEmpty())) {
        notify(events::selectChanged, selected ? 1 : 0);
    }
}

CheckBoxUI::CheckBoxUI(QWidget* parent)
    : OptionUI(parent)
{
    look().align = Qt::AlignLeft | Qt::AlignVCenter;
}

bool CheckBoxUI::applyAttribute(const QString& name, const QString& value)
{
    // Refusing "group" keeps every check box ungrouped, so each click toggles it.
    if (name == QLatin1String("group")) {
        return false;
    }
    return OptionUI::applyAttribute(name, value);
}

} // namespace lumidex::toolkit
