// The queue of changes for the GUI thread and the object there that runs them.
#include "toolkit/GuiThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <deque>
#include <mutex>

namespace lumidex::toolkit {

namespace {

struct PendingChange
{
    QPointer<QObject> owner;
    std::function<void()> change;
};

const QEvent::Type wakeUpEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

std::mutex pendingMutex;
std::deque<PendingChange> pending; // guarded by pendingMutex

// Each wake-up runs exactly one change, so changes keep their order among Qt's other posted
// events just as if each had been posted itself.
class ChangeRunner : public QObject
{
protected:
    bool event(QEvent* event) override
    {
        // Taken before the event is read: the lock orders this thread after the poster.
        std::unique_lock lock(pendingMutex);
        if (event->type() != wakeUpEvent) {
            lock.unlock();
            return QObject::event(event);
        }
        if (pending.empty()) {
            return true;
        }
        PendingChange next = std::move(pending.front());
        pending.pop_front();
        lock.unlock();
        if (next.owner) {
            next.change();
        }
        return true;
    }
};

// Made on first use and kept for the life of the process: wake-ups may still be on their way
// while the program ends.
ChangeRunner* runner()
{
    static ChangeRunner* const instance = [] {
        auto* made = new ChangeRunner;
        // Made while the application is being constructed, it already lives on its thread.
        if (const QCoreApplication* application = QCoreApplication::instance()) {
            made->moveToThread(application->thread());
        }
        return made;
    }();
    return instance;
}

// The runner is made on the GUI thread as the application starts. Made by a worker's first
// change instead, it would reach the GUI thread only through Qt's event queue, whose locks
// ThreadSanitizer cannot see.
void makeRunner()
{
    runner();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(makeRunner)

void queueToGuiThread(QObject& owner, std::function<void()> change)
{
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    auto* wakeUp = new QEvent(wakeUpEvent);
    {
        const std::lock_guard lock(pendingMutex);
        pending.push_back(PendingChange {QPointer<QObject>(&owner), std::move(change)});
    }
    QCoreApplication::postEvent(runner(), wakeUp);
}

} // namespace lumidex::toolkit
