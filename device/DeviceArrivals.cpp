// The one subscription of the process to the device library's events, shared by the listeners.
#include "device/DeviceArrivals.h"

#include <libimobiledevice/libimobiledevice.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace lumidex {

namespace {

struct Arrivals
{
    std::mutex mutex; // held while the listeners are called and while one is added or removed
    std::vector<const std::function<void()>*> listeners;
    bool subscribed = false;
    bool delivered = false;
};

// Never destroyed: the library's event thread may still report while the process exits.
Arrivals& arrivals()
{
    static Arrivals* const shared = new Arrivals;
    return *shared;
}

void onDeviceEvent(const idevice_event_t* event, void*)
{
    if (event == nullptr || event->event != IDEVICE_DEVICE_ADD) {
        return;
    }
    Arrivals& shared = arrivals();
    const std::lock_guard lock(shared.mutex);
    for (const std::function<void()>* arrived : shared.listeners) {
        (*arrived)();
    }
}

} // namespace

DeviceArrivalListener::DeviceArrivalListener(std::function<void()> arrived)
    : m_arrived(std::move(arrived))
{
    Arrivals& shared = arrivals();
    const std::lock_guard lock(shared.mutex);
    if (!shared.subscribed) {
        shared.subscribed = true;
        shared.delivered = idevice_event_subscribe(onDeviceEvent, nullptr) == IDEVICE_E_SUCCESS;
    }
    shared.listeners.push_back(&m_arrived);
    m_listening = shared.delivered;
}

DeviceArrivalListener::~DeviceArrivalListener()
{
    Arrivals& shared = arrivals();
    const std::lock_guard lock(shared.mutex);
    shared.listeners.erase(std::remove(shared.listeners.begin(), shared.listeners.end(), &m_arrived),
                           shared.listeners.end());
}

} // namespace lumidex
