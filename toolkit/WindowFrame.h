// The frame of a skinned, frameless window: dragging by the caption band (not over controls
// that take clicks), resizing at the sizing border, and the rounded corners, which an overlay
// cuts out of whatever the controls painted.
#pragma once

#include "toolkit/LayoutBuilder.h"

#include <QPoint>
#include <QRect>
#include <QWidget>

class QMouseEvent;

namespace lumidex::toolkit {

class WindowFrame
{
public:
    explicit WindowFrame(QWidget& window);

    void setSpec(const WindowFrameSpec& imageSpec);
    const WindowFrameSpec& imageSpec() const { return m_spec; }

    // Handles a mouse event that `receiver` (a widget of the window) got; true when the frame
    // used it (a drag or resize started, went on or ended).
    bool handleMouse(QWidget& receiver, QMouseEvent& event);

    // The window edges a point (window coordinates) lies on within the sizing border.
    Qt::Edges edgesAt(const QPoint& point) const;

    // Whether a press at `receiver` would drag the window when inside the caption band.
    bool isDragSurface(QWidget& receiver) const;

    // Keeps the corner overlay on top and the size of the window.
    void windowResized();

    // Square corners also while the window is restored: without compositing, see-through
    // corners would show black.
    void setSquareCorners(bool square);
    bool squareCorners() const { return m_squareCorners; }

private:
    QWidget& m_window;
    WindowFrameSpec m_spec;
    QWidget* m_corners = nullptr;
    bool m_squareCorners = false;
    enum class Gesture
    {
        None,
        Move,
        Resize
    };
    Gesture m_gesture = Gesture::None;
    Qt::Edges m_edges;
    QPoint m_startGlobal;
    QRect m_startGeometry;
};

} // namespace lumidex::toolkit
