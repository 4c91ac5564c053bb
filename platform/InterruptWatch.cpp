// SIGINT and SIGTERM are blocked in every thread and taken with sigtimedwait() by the watch.
#include "platform/InterruptWatch.h"

#include <csignal>
#include <ctime>
#include <pthread.h>

namespace lumidex::platform {

namespace {

sigset_t interruptSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

} // namespace

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt)
    : m_onInterrupt(std::move(onInterrupt))
{
    const sigset_t signals = interruptSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    m_thread = std::thread([this, signals] {
        const timespec poll {0, 100 * 1000 * 1000};
        while (!m_done.load()) {
            if (sigtimedwait(&signals, nullptr, &poll) > 0) {
                m_interrupted = true;
                if (m_onInterrupt) {
                    m_onInterrupt();
                }
            }
        }
    });
}

InterruptWatch::~InterruptWatch()
{
    m_done = true;
    m_thread.join();
    const sigset_t signals = interruptSignals();
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

} // namespace lumidex::platform
