// What a control tells its window: the control's name and an event name ("click",
// "selectchanged", "itemselect", "itemclick", "timer", "list_item_dbclick",
// "checkboxselectchanged", "list_check_click", "windowinit", ...), with the event's values.
#pragma once

#include <QString>

namespace lumidex::toolkit {

class Control;

namespace events {
inline const QString windowInit = QStringLiteral("windowinit");
inline const QString click = QStringLiteral("click");
inline const QString selectChanged = QStringLiteral("selectchanged");
inline const QString itemSelect = QStringLiteral("itemselect");
inline const QString itemClick = QStringLiteral("itemclick");
inline const QString timer = QStringLiteral("timer");
inline const QString listItemDoubleClick = QStringLiteral("list_item_dbclick");
inline const QString checkBoxSelectChanged = QStringLiteral("checkboxselectchanged");
inline const QString listCheckClick = QStringLiteral("list_check_click");
inline const QString textChanged = QStringLiteral("textchanged");
inline const QString tabSelect = QStringLiteral("tabselect");
} // namespace events

struct Notification
{
    QString type;              // the event name
    QString controlName;       // the sender's name; empty for "windowinit"
    Control* sender = nullptr; // valid while the notification is delivered
    qint64 wParam = 0;         // timer id, row index, page index, ...
    qint64 lParam = 0;         // the previous row or page where that matters
    void* item = nullptr;      // the tree node or list row an item event is about
};

// An object that takes the notifications of one part of a layout: the window registers it
// under the part's virtual-window name.
class NotifyHandler
{
public:
    virtual ~NotifyHandler() = default;
    virtual void notify(const Notification& notification) = 0;
};

// Where controls deliver their notifications: a window, or a pop-up menu on behalf of its
// owner window.
class NotificationSink
{
public:
    virtual ~NotificationSink() = default;
    virtual void deliver(const Notification& notification) = 0;
};

} // namespace lumidex::toolkit
