// Whether the desktop composites windows. Only then do see-through pixels (the rounded corners
// of a skinned window, the drop shadow) show what lies beneath; without a compositing manager
// (plain X11 window managers, VNC, many remote desktops) they are drawn black.
#pragma once

#include <QEvent>

namespace lumidex::toolkit {

// Sent to a skinned window when it starts or stops drawing with compositing, so that what
// follows it (its drop shadow) can follow that too.
QEvent::Type compositingChangedEvent();

// On X11: whether the default screen's selection "_NET_WM_CM_Sn" has an owner, which is how a
// compositing manager announces itself. Other platforms composite (Wayland) or draw into images
// (offscreen), so the answer there is true. GUI thread; one round trip to the X server.
bool desktopComposites();

} // namespace lumidex::toolkit
