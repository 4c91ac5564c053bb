// A one-line text field: plain or password mode, a length limit, a prompt while empty.
// Sends "textchanged" when the user edits it.
#pragma once

#include "toolkit/Control.h"

#include <QLineEdit>

namespace lumidex::toolkit {

class EditUI : public QLineEdit, public Control
{
public:
    explicit EditUI(QWidget* parent = nullptr);

    using Control::font;
    using Control::isEnabled;
    using Control::isVisible;
    using Control::setEnabled;
    using Control::setText;
    using Control::setToolTip;
    using Control::setVisible;
    using Control::startTimer;

    bool applyAttribute(const QString& name, const QString& value) override;
    void finishBuilding() override { lookChanged(); }
    bool blocksCaptionDrag() const override { return true; }
    QString text() const override { return QLineEdit::text(); }

    bool isPassword() const { return echoMode() == QLineEdit::Password; }

protected:
    void applyText(const QString& text) override;
    void lookChanged() override;
};

} // namespace lumidex::toolkit
