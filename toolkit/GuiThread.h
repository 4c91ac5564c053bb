// Runs a change on the GUI thread, where every widget lives: at once when the caller is that
// thread, otherwise queued to it. A queued change is dropped when its widget is gone by then, so
// a worker never touches a widget directly.
//
// Queued changes travel through a queue of our own, guarded by a standard mutex, and Qt's event
// queue only carries a bare wake-up. Qt's own locks are invisible to ThreadSanitizer (Debian's
// Qt is not built with it), so handing the change itself to Qt would look like a data race.
#pragma once

#include <QObject>
#include <QThread>

#include <functional>
#include <utility>

namespace lumidex::toolkit {

// Queues `change` to run on the GUI thread after what is queued already, also when called on
// the GUI thread itself; dropped when `owner` is destroyed before it runs. Safe from any thread.
void queueToGuiThread(QObject& owner, std::function<void()> change);

template <typename Change>
void runOnGuiThread(QObject& owner, Change&& change)
{
    if (QThread::currentThread() == owner.thread()) {
        change();
    } else {
        queueToGuiThread(owner, std::function<void()>(std::forward<Change>(change)));
    }
}

} // namespace lumidex::toolkit
