// The watch over the device connection that the device page runs once a second: whether the
// device-support software (the multiplexer) is there, whether the connected device is still
// attached, and a new connection when it is not. The connection itself is made on a thread of
// its own, since the handshake and the sync lock may take long, and a backup of a device that
// went away is asked to stop and looked at again at the next tick: a tick never holds the GUI
// thread.
#pragma once

#include "device/DeviceSession.h"

#include <atomic>
#include <cstdint>
#include <functional>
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

class DeviceWatch
{
public:
    explicit DeviceWatch(DeviceSession& session);
    // Waits for a connection that is still being made.
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // Calls `finished` on the connecting thread when a connection attempt has ended, so that
    // the page can take its outcome at once instead of at the next tick.
    void setConnectionFinished(std::function<void()> finished) { m_finished = std::move(finished); }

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
    DeviceSession& m_session;
    std::function<void()> m_finished;
    bool m_willEncrypt = false;
    // The connecting thread; its outcome is read once `m_connectDone` is set.
    std::thread m_connector;
    std::atomic<bool> m_connectDone {false};
    std::int32_t m_connectResult = 0;
    bool m_connectWillEncrypt = false;
};

// The text of the label "IphoneInfo": name + "(" + class + " " + version + ")", without the
// blank when the version is empty.
std::string deviceLabel(const DeviceSession& session);

} // namespace lumidex::app
