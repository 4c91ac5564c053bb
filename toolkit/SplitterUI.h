// A strip that the user drags to share the room of a horizontal layout between its neighbours
// ("Splitter" in layouts). It resizes one sibling, its `target`, by giving it a fixed width: never
// below or above the target's own minwidth and maxwidth, and never so wide that a sibling without
// a fixed width gets less than its minwidth. The width the user dragged to is kept: a narrower
// window takes room from the target first, a wider one gives it back. The strip may hold controls
// of its own (an option that shows or hides the target): a press that does not move is theirs, a
// press that moves drags the strip.
//
// Event: "splittermoved" when a drag ends, wParam the target's width then.
#pragma once

#include "toolkit/ContainerUI.h"
#include "toolkit/Notification.h"

#include <optional>

namespace lumidex::toolkit {

namespace events {
inline const QString splitterMoved = QStringLiteral("splittermoved");
} // namespace events

class SplitterUI : public VerticalLayoutUI
{
public:
    explicit SplitterUI(QWidget* parent = nullptr);

    // "target": the name of the sibling the strip resizes.
    bool applyAttribute(const QString& name, const QString& value) override;
    void finishBuilding() override;

    // Gives the target `wanted` pixels, as far as the room allows, and remembers it as the
    // user's choice; returns the width it got.
    int setTargetWidth(int wanted);
    // Takes `wanted` as the user's choice of an earlier run: the target gets it within its
    // minwidth and maxwidth, and within the room of the layout once that is laid out.
    void restoreTargetWidth(int wanted);
    // The target's width as laid out now; 0 without a target.
    int targetWidth() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Control* target() const;
    // The widest the target may be when the layout is `parentGrowth` pixels wider than now.
    int widestTarget(int parentGrowth) const;
    int clampedWidth(int wanted, int parentGrowth) const;
    void watchChildren();

    // The drag: starts at a press, becomes one once the mouse has moved far enough.
    bool pressed(const QPointF& globalPosition);
    bool moved(const QPointF& globalPosition);
    bool released();

    QString m_targetName;
    int m_wanted = 0; // the user's width; 0 until the first drag
    std::optional<double> m_pressX;
    int m_widthAtPress = 0;
    bool m_dragging = false;
};

} // namespace lumidex::toolkit
