// A read-only rich-text box: text appended in coloured runs and pictures inserted from files.
#pragma once

#include "toolkit/Control.h"

#include <QImage>
#include <QTextEdit>

namespace lumidex::toolkit {

class RichEditUI : public QTextEdit, public Control
{
public:
    explicit RichEditUI(QWidget* parent = nullptr);

    using Control::font;
    using Control::isEnabled;
    using Control::isVisible;
    using Control::setEnabled;
    using Control::setText;
    using Control::setTextColor;
    using Control::setToolTip;
    using Control::setVisible;
    using Control::startTimer;

    bool applyAttribute(const QString& name, const QString& value) override;
    void finishBuilding() override { lookChanged(); }
    QString text() const override { return toPlainText(); }

    // Adds `text` at the end in `color` (the control's text colour when invalid). Safe from
    // any thread.
    void appendText(const QString& text, const QColor& color = QColor());

    // Inserts the picture file at the end, scaled down to the box's width. Returns the size it
    // is shown at, or an empty size when the file is no picture (nothing is inserted then).
    QSize insertPicture(const QString& path);
    // The same for a picture already decoded; a null image inserts nothing.
    QSize insertPicture(const QImage& picture);

    // Empties the box; safe from any thread.
    void clearContent();

protected:
    void applyText(const QString& text) override;
    void lookChanged() override;

private:
    int m_pictureCount = 0;
};

} // namespace lumidex::toolkit
