// "LabelEx": a label that wraps its text and, with autoheight='true', takes the height its text
// needs at its width whenever the text changes.
#pragma once

#include "toolkit/ControlWidget.h"

namespace lumidex::toolkit {

class CLabelExUI : public ControlWidget
{
public:
    explicit CLabelExUI(QWidget* parent = nullptr);

    bool applyAttribute(const QString& name, const QString& value) override;

    // The height the text needs at `width` (its own fixed width when 0), text padding included.
    int neededHeight(int width = 0) const;

protected:
    void applyText(const QString& text) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    bool m_autoHeight = false;
};

} // namespace lumidex::toolkit
