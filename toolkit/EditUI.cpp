// The edit field, styled from the control look.
#include "toolkit/EditUI.h"

#include "toolkit/AttributeValues.h"

namespace lumidex::toolkit {

// Fills the look with the field's defaults before any layout attribute runs. They reach the screen
// only through lookChanged, which finishBuilding calls once attributes and styles have been
// applied.
EditUI::EditUI(QWidget* parent)
    : QLineEdit(parent)
    , Control(static_cast<QWidget&>(*this))
{
    look().borderColor = QColor(0xC9, 0xD1, 0xDB);
    look().borderSize = 1;
    look().borderRound = 4;
    look().bkColor = Qt::white;
    look().textPadding = QMargins(6, 0, 6, 0);
    // textEdited fires only for the user's own edits, not for setText, so text set by applyText or
    // the text attribute sends no textChanged.
    connect(this, &QLineEdit::textEdited, this, [this] { notify(events::textChanged); });
}

// Returns false when the value cannot be parsed, which makes the builder report the attribute;
// names handled nowhere here go on to Control.
bool EditUI::applyAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("password")) {
        // An unparsable value leaves the echo mode as it was and returns false.
        const std::optional<bool> password = parseBool(value);
        if (password) {
            setEchoMode(*password ? QLineEdit::Password : QLineEdit::Normal);
        }
        return password.has_value();
    }
    if (name == QLatin1String("maxchar")) {
        const std::optional<int> limit = parseInt(value);
        // Zero and negative limits are refused; maxchar='0' returns false and keeps the field's
        // current length limit.
        if (!limit || *limit <= 0) {
            return false;
        }
        setMaxLength(*limit);
        return true;
    }
    if (name == QLatin1String("readonly")) {
        const std::optional<bool> readOnly = parseBool(value);
        if (readOnly) {
            setReadOnly(*readOnly);
        }
        return readOnly.has_value();
    }
    if (name == QLatin1String("prompt")) {
        setPlaceholderText(value);
        return true;
    }
    if (name == QLatin1String("text")) {
        // The field takes the value at once; Control still gets the attribute, and its answer
        // decides whether the builder reports it.
        QLineEdit::setText(value);
        return Control::applyAttribute(name, value);
    }
    return Control::applyAttribute(name, value);
}

void EditUI::applyText(const QString& text)
{
    // setText keeps the length limit, so a longer text is cut as typing it would be.
    QLineEdit::setText(text);
    // Control receives what the field now holds, not the argument: with maxchar='4', "abcdef"
    // becomes "abcd" on both sides.
    Control::applyText(QLineEdit::text());
}

void EditUI::lookChanged()
{
    QLineEdit::setFont(Control::font());
    const ControlLook& current = look();
    // An invalid background colour gives a transparent background rather than an invalid colour
    // name in the style sheet.
    const QString background =
        current.bkColor.isValid() ? current.bkColor.name(QColor::HexArgb) : QStringLiteral("transparent");
    // A border is drawn only with a valid colour and a positive size; size 1 gives "1px solid
    // #AARRGGBB".
    const QString border = current.borderColor.isValid() && current.borderSize > 0
        ? QStringLiteral("%1px solid %2")
              .arg(current.borderSize)
              .arg(current.borderColor.name(QColor::HexArgb))
        : QStringLiteral("none");
    // The two-string arg fills %1 and %2 in one pass, and each later arg fills the lowest marker
    // left. Padding follows the CSS order top, right, bottom, left.
    setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: %2; border-radius: %3px; color: %4;"
                                 " padding: %5px %6px %7px %8px; selection-background-color: #3C98F3; }"
                                 " QLineEdit:focus { border-color: #3C98F3; }"
                                 " QLineEdit:disabled { color: %9; background: #F2F4F7; }")
                      .arg(background, border)
                      .arg(current.borderRound)
                      .arg(current.textColor.name(QColor::HexArgb))
                      .arg(current.textPadding.top())
                      .arg(current.textPadding.right())
                      .arg(current.textPadding.bottom())
                      .arg(current.textPadding.left())
                      .arg(current.disabledTextColor.name(QColor::HexArgb)));
    update();
}

} // namespace lumidex::toolkit
