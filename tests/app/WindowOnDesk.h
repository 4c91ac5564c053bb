// Screenshots of pop-up windows for review: a window on a light desk with its drop shadow, as
// the user sees it.
#pragma once

#include <QImage>
#include <QString>

namespace lumidex::toolkit {
class WindowImplBase;
}

namespace lumidex::app::testing {

QImage windowOnDesk(toolkit::WindowImplBase& window);

// Saves windowOnDesk(window) as `name` in `folder` (made when missing); false when it cannot.
bool saveWindowOnDesk(toolkit::WindowImplBase& window, const QString& folder, const QString& name);

} // namespace lumidex::app::testing
