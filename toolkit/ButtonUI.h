// Push buttons, option buttons (exclusive within their group) and check boxes. Each state has
// its picture and colours from the layout: normal, hot (under the mouse), pushed, disabled,
// and for options and check boxes the selected variants.
#pragma once

#include "toolkit/ControlWidget.h"

namespace lumidex::toolkit {

class ButtonUI : public ControlWidget
{
public:
    explicit ButtonUI(QWidget* parent = nullptr);

    bool applyAttribute(const QString& name, const QString& value) override;
    bool blocksCaptionDrag() const override { return true; }

    // Acts as a click by the user would (tests and keyboard shortcuts use it); nothing happens
    // on a disabled or hidden button.
    void performClick();

    bool isHot() const { return m_hot; }
    bool isPushed() const { return m_pushed; }

protected:
    struct StateLook
    {
        ImageSpec image;
        QColor textColor;
        QColor bkColor;
    };
    // What a click does; a plain button sends "click".
    virtual void clicked();
    virtual const StateLook* currentStateLook() const;
    // The picture drawn over the background (an icon), if any.
    virtual const ImageSpec& currentForeImage() const { return m_foreImage; }

    void paintBackground(QPainter& painter) override;
    void paintContent(QPainter& painter) override;
    QColor currentTextColor() const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    bool applyStateAttribute(const QString& name, const QString& value, const QString& prefix,
                             StateLook& target);

    StateLook m_normal;
    StateLook m_hotLook;
    StateLook m_pushedLook;
    StateLook m_disabled;
    ImageSpec m_foreImage;

private:
    bool m_hot = false;
    bool m_pushed = false;
};

class OptionUI : public ButtonUI
{
public:
    explicit OptionUI(QWidget* parent = nullptr);

    bool applyAttribute(const QString& name, const QString& value) override;

    QString group() const { return m_group; }
    bool isSelected() const { return m_selected; }

    // Selects or deselects, safe from any thread. In a group, selecting deselects the others
    // quietly; "selectchanged" goes to the option that changed when `notifyChange` is set (for
    // a grouped option only when it becomes selected).
    void setSelected(bool selected, bool notifyChange = true);

protected:
    void clicked() override;
    const StateLook* currentStateLook() const override;
    const ImageSpec& currentForeImage() const override;

    StateLook m_selectedLook;
    ImageSpec m_selectedForeImage;
    StateLook m_selectedHotLook;

private:
    void changeSelection(bool selected, bool notifyChange);

    QString m_group;
    bool m_selected = false;
};

// A check box: an option that stands alone and flips on each click.
class CheckBoxUI : public OptionUI
{
public:
    explicit CheckBoxUI(QWidget* parent = nullptr);
    bool applyAttribute(const QString& name, const QString& value) override;
    void setCheck(bool checked, bool notifyChange = true) { setSelected(checked, notifyChange); }
    bool isChecked() const { return isSelected(); }
};

} // namespace lumidex::toolkit
