// The watch over the device connection that the device page runs once a second: whether the
// device-support software (the multiplexer) is there, whether the connected device is still
// attached, and a new connection when it is not. The connection itself is made on a thread of
// its own, since the handshake and the sync lock may take long, and a backup of a device that
// went away is asked to stop and looked at again at the next tick: a tick never holds the GUI
// thread.
//
// While no device is attached the watch does not try every second: it connects when the
// multiplexer reports a device attached, and otherwise tries again after 1, 2, 4 ... up to 32
// ticks, for a multiplexer whose news do not come through.
#pragma once

#include "device/DeviceSession.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace lumidex::app {

// The device page's tabs.
enum class DeviceState
{
    SupportMissing = 0,
    NoDevice = 1,
    Connected = 2
};

// What the watch asks of the device layer: the device library's by default, a fake in tests.
class DeviceWatchLink
{
public:
    virtual ~DeviceWatchLink() = default;
    virtual bool supportInstalled() = 0;
    virtual bool devicePresent() = 0;
    virtual std::int32_t connect(DeviceSession& session, bool& willEncrypt) = 0;
    virtual void disconnect(DeviceSession& session) = 0;
    // Has `arrived` called, from any thread, for each device that gets attached, until the link
    // is destroyed. False when no such news can be had.
    virtual bool reportArrivals(std::function<void()> arrived) = 0;
};

std::unique_ptr<DeviceWatchLink> deviceLibraryLink();

class DeviceWatch
{
public:
    // Most ticks between two attempts while no device is attached.
    static constexpr int longestRetryInterval = 32;

    explicit DeviceWatch(DeviceSession& session, std::unique_ptr<DeviceWatchLink> link = deviceLibraryLink());
    // Waits for a connection that is still being made.
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // Calls `wakeUp` on another thread when the watch has news before the next tick: a
    // connection attempt has ended or a device was attached. Set it before the first tick.
    void setWakeUp(std::function<void()> wakeUp) { m_wakeUp = std::move(wakeUp); }

    // One tick of the watch: the state to show, or nothing when it stays as it is. A failed
    // connection keeps its device handle, so it is not tried again while that device stays
    // attached.
    std::optional<DeviceState> tick();

    // Whether the connected device encrypts its backups (false until a connection succeeded).
    bool willEncrypt() const { return m_willEncrypt; }
    // After the device page turned encryption on again.
    void setWillEncrypt(bool willEncrypt) { m_willEncrypt = willEncrypt; }
    bool isConnecting() const { return m_connector.joinable(); }

    // Ends the connection, unless one is being made (that is a new device's, not the one a
    // scan ended with). The next tick connects again.
    void disconnect();

    DeviceSession& session() { return m_session; }

private:
    // Whether this tick makes a connection attempt while no device is held.
    bool attemptDue();
    void tryAgainAtOnce();

    DeviceSession& m_session;
    std::function<void()> m_wakeUp;
    bool m_willEncrypt = false;
    // The connecting thread; its outcome is read once `m_connectDone` is set.
    std::thread m_connector;
    std::atomic<bool> m_connectDone {false};
    std::int32_t m_connectResult = 0;
    bool m_connectWillEncrypt = false;
    // The retry schedule while no device is attached, in ticks.
    int m_ticksToNextAttempt = 0;
    int m_retryInterval = 1;
    std::atomic<bool> m_deviceArrived {false};
    bool m_arrivalsAsked = false;
    // Last, so that it is gone (and reports no more arrivals) before what its news touch.
    std::unique_ptr<DeviceWatchLink> m_link;
};

// The text of the label "IphoneInfo": name + " (" + class + " " + version + ")", without the
// blank after a missing name or before a missing version.
std::string deviceLabel(const DeviceSession& session);

} // namespace lumidex::app
