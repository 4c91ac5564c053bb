// The base of the controls that the toolkit paints itself: background colour and picture,
// border, and the text with its markup. Labels are exactly this; buttons, options, progress
// bars and containers add their own parts.
#pragma once

#include "toolkit/Control.h"
#include "toolkit/TextPainter.h"

#include <QWidget>

namespace lumidex::toolkit {

class ControlWidget : public QWidget, public Control
{
public:
    explicit ControlWidget(QWidget* parent = nullptr);

    // The control's setters and getters, not QWidget's, are the ones callers mean.
    using Control::font;
    using Control::isEnabled;
    using Control::isVisible;
    using Control::setEnabled;
    using Control::setToolTip;
    using Control::setVisible;
    using Control::startTimer;

    // The style the control draws its text in, as it stands now.
    TextStyle textStyle() const;

protected:
    void paintEvent(QPaintEvent* event) override;

    // Background colour, border and background picture.
    virtual void paintBackground(QPainter& painter);
    // What lies over the background; the default draws the text.
    virtual void paintContent(QPainter& painter);
    void paintBorder(QPainter& painter, const QColor& color);
    virtual QColor currentTextColor() const;
};

// A text that passes clicks through: presses on it drag the window's caption.
class LabelUI : public ControlWidget
{
public:
    explicit LabelUI(QWidget* parent = nullptr);
};

// A text that takes clicks and sends "click" (for links in running text).
class TextUI : public ControlWidget
{
public:
    explicit TextUI(QWidget* parent = nullptr);
    bool blocksCaptionDrag() const override { return true; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

} // namespace lumidex::toolkit
