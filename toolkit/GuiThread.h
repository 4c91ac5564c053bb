// Runs a change on the thread that owns a widget: at once when the caller is that thread,
// otherwise queued to it. A queued change is dropped when the widget is gone by then, so a
// worker never touches a widget directly.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

namespace lumidex::toolkit {

template <typename Change>
void runOnGuiThread(QObject& owner, Change&& change)
{
    if (QThread::currentThread() == owner.thread()) {
        change();
    } else {
        QMetaObject::invokeMethod(&owner, std::forward<Change>(change), Qt::QueuedConnection);
    }
}

} // namespace lumidex::toolkit
