// Asking the X server for the compositing manager's selection owner.
#include "toolkit/Compositing.h"

#include <QGuiApplication>

#ifdef LUMIDEX_HAVE_XCB
#include <cstdlib>
#include <string>
#include <xcb/xcb.h>
#endif

namespace lumidex::toolkit {

QEvent::Type compositingChangedEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool desktopComposites()
{
#ifdef LUMIDEX_HAVE_XCB
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return true;
    }
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return true;
    }
    // The screen number is the one the connection was opened for (DISPLAY ":0.N").
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        const std::string text(display);
        if (const std::size_t dot = text.rfind('.'); dot != std::string::npos && dot > text.rfind(':')) {
            screen = std::atoi(text.c_str() + dot + 1);
        }
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr);
    if (atom == nullptr) {
        return true;
    }
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) {
        return false; // nobody ever made the atom, so nobody owns the selection
    }
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (owner == nullptr) {
        return true;
    }
    const bool owned = owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
#else
    return true;
#endif
}

} // namespace lumidex::toolkit
