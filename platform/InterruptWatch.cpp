// SIGINT and SIGTERM are blocked in every thread and taken with sigtimedwait() by the watch.
#include "platform/InterruptWatch.h"

#include <csignal>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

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

// Whether `info` is the wake-up that the watch's own destructor queued, not a request to stop.
bool isWake(const siginfo_t& info, const void* watch)
{
    return info.si_code == SI_QUEUE && info.si_pid == ::getpid() && info.si_value.sival_ptr == watch;
}

} // namespace

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt)
    : m_onInterrupt(std::move(onInterrupt))
{
    const sigset_t signals = interruptSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    m_thread = std::thread([this, signals] {
        // The destructor's wake-up ends a wait at once; the timeout only bounds the wait should
        // the system refuse to queue it.
        const timespec timeout {1, 0};
        while (!m_done.load()) {
            siginfo_t info {};
            if (sigtimedwait(&signals, &info, &timeout) <= 0 || isWake(info, this)) {
                continue;
            }
            m_interrupted = true;
            if (m_onInterrupt) {
                m_onInterrupt();
            }
        }
    });
}

InterruptWatch::~InterruptWatch()
{
    m_done = true;
    // Queued to the watch's thread alone, with this watch as its value: the watch tells it from
    // a real request, which stays pending as before until the signals are unblocked below.
    sigval wake {};
    wake.sival_ptr = this;
    pthread_sigqueue(m_thread.native_handle(), SIGTERM, wake);
    m_thread.join();
    const sigset_t signals = interruptSignals();
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

} // namespace lumidex::platform
