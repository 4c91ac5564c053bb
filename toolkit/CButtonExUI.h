// "ButtonEx": a button whose hot picture fades in and out instead of switching at once, with an
// optional icon left of its text (icon='...' iconsize='w,h').
#pragma once

#include "toolkit/ButtonUI.h"

#include <QVariantAnimation>

namespace lumidex::toolkit {

class CButtonExUI : public ButtonUI
{
public:
    explicit CButtonExUI(QWidget* parent = nullptr);

    bool applyAttribute(const QString& name, const QString& value) override;
    qreal hotLevel() const { return m_hotLevel; } // 0 normal .. 1 fully hot

protected:
    void paintBackground(QPainter& painter) override;
    void paintContent(QPainter& painter) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void fadeTo(qreal level);

    QVariantAnimation m_fade;
    qreal m_hotLevel = 0;
    ImageSpec m_icon;
    QSize m_iconSize = QSize(18, 18);
};

} // namespace lumidex::toolkit
