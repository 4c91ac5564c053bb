// Run on an X server: prints whether the desktop composites (1 or 0) three times: as found,
// while this program holds the compositing manager's selection of screen 0 as a compositing
// manager does, and after it let go of it again.
#include "toolkit/Compositing.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

void setSelectionOwner(xcb_connection_t* connection, xcb_window_t owner)
{
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 13, "_NET_WM_CM_S0"), nullptr);
    if (atom != nullptr) {
        xcb_set_selection_owner(connection, owner, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
    }
    // A round trip: the server has handled the change before anyone asks.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    std::printf("%d\n", lumidex::toolkit::desktopComposites() ? 1 : 0);

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    setSelectionOwner(connection, window);
    std::printf("%d\n", lumidex::toolkit::desktopComposites() ? 1 : 0);
    setSelectionOwner(connection, XCB_NONE);
    std::printf("%d\n", lumidex::toolkit::desktopComposites() ? 1 : 0);
    xcb_disconnect(connection);
    return 0;
}
