// News of devices as the multiplexer attaches them, from the device library's event thread, so
// that a watch connects when a device arrives instead of trying again and again while none is
// there.
#pragma once

#include <functional>

namespace lumidex {

// While it lives, `arrived` is called on the library's event thread for each device that the
// multiplexer reports attached (those attached when listening starts included). The library's
// subscription is made once per process and kept; once the listener is destroyed no call of
// its function runs any more.
class DeviceArrivalListener
{
public:
    explicit DeviceArrivalListener(std::function<void()> arrived);
    ~DeviceArrivalListener();
    DeviceArrivalListener(const DeviceArrivalListener&) = delete;
    DeviceArrivalListener& operator=(const DeviceArrivalListener&) = delete;

    // Whether the library delivers the news at all.
    bool listening() const { return m_listening; }

private:
    std::function<void()> m_arrived;
    bool m_listening = false;
};

} // namespace lumidex
