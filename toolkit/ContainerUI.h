// Containers place their child controls: a plain container stacks them on top of each other,
// a vertical layout puts them one below the other, a horizontal layout side by side, and a tab
// layout shows one child at a time. Fixed sizes come first; children without a fixed size share
// what is left. Hidden children take no room; floating children sit at their own position.
#pragma once

#include "toolkit/ControlWidget.h"

#include <vector>

namespace lumidex::toolkit {

class ContainerUI : public ControlWidget
{
public:
    enum class Flow
    {
        Stack,
        Vertical,
        Horizontal
    };

    explicit ContainerUI(QWidget* parent = nullptr, Flow flow = Flow::Stack);

    bool applyAttribute(const QString& name, const QString& value) override;
    void finishBuilding() override { relayout(); }

    // The child controls in layout order.
    std::vector<Control*> items() const;
    int itemCount() const { return static_cast<int>(items().size()); }
    Control* itemAt(int index) const;

    // Places every child again (after a child was shown, hidden or resized).
    void relayout();

    QMargins inset() const { return m_inset; }

    // Shows or hides a child after its visible flag changed, and places the children again.
    virtual void childVisibilityChanged(Control& child);

protected:
    void resizeEvent(QResizeEvent* event) override;
    virtual bool takesPart(const Control& child) const { return child.isVisible(); }

private:
    void layoutFlow(const std::vector<Control*>& children, const QRect& inner, bool vertical);
    QRect stackedGeometry(const Control& child, const QRect& inner) const;

    Flow m_flow;
    QMargins m_inset;
    int m_childPadding = 0;
    Qt::Alignment m_childAlign = Qt::AlignLeft | Qt::AlignTop;
};

class VerticalLayoutUI : public ContainerUI
{
public:
    explicit VerticalLayoutUI(QWidget* parent = nullptr)
        : ContainerUI(parent, Flow::Vertical)
    { }
};

class HorizontalLayoutUI : public ContainerUI
{
public:
    explicit HorizontalLayoutUI(QWidget* parent = nullptr)
        : ContainerUI(parent, Flow::Horizontal)
    { }
};

// Shows only its selected child; "selectedid" in the layout, selectItem at run time.
class TabLayoutUI : public ContainerUI
{
public:
    explicit TabLayoutUI(QWidget* parent = nullptr);

    bool applyAttribute(const QString& name, const QString& value) override;
    void finishBuilding() override;

    int currentIndex() const { return m_current; }
    void childVisibilityChanged(Control& child) override;
    // Shows page `index` (safe from any thread); an index out of range is ignored. Sends
    // "tabselect" with the new and the old index.
    void selectItem(int index);

protected:
    bool takesPart(const Control& child) const override;

private:
    void showCurrent();
    int m_current = 0;
};

} // namespace lumidex::toolkit
