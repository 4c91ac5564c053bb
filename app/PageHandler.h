// A handler of one page of the main window. The page's layout part carries a virtual-window
// name; the main window registers the handler under that name, and every notification of a
// control inside the part comes here instead of to the window.
#pragma once

#include "toolkit/Notification.h"

namespace lumidex::app {

class PageHandler : public toolkit::NotifyHandler
{
public:
    // At the main window's "windowinit", in the order the pages were registered: the page finds
    // its controls, sets its texts and takes its first state.
    virtual void initialise() = 0;

    // After a language change: the page sets every text it shows again.
    virtual void applyTexts() = 0;
};

} // namespace lumidex::app
