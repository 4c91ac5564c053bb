// A horizontal progress bar between a minimum and a maximum. The filled part is the fore
// picture (nine-patch stretched) or the fore colour; setValue is safe from any thread.
#pragma once

#include "toolkit/ControlWidget.h"

namespace lumidex::toolkit {

class ProgressUI : public ControlWidget
{
public:
    explicit ProgressUI(QWidget* parent = nullptr);

    bool applyAttribute(const QString& name, const QString& value) override;

    // Clamped to the range.
    void setValue(int value);
    int value() const { return m_value; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

protected:
    void paintBackground(QPainter& painter) override;
    void paintContent(QPainter& painter) override;

private:
    int m_minimum = 0;
    int m_maximum = 100;
    int m_value = 0;
    ImageSpec m_foreImage;
    QColor m_foreColor = QColor(0x3C, 0x98, 0xF3);
};

} // namespace lumidex::toolkit
