// The device watch: the support check, the presence check and the connection on its own thread.
#include "app/DeviceWatch.h"

#include "device/QuitRequests.h"

namespace lumidex::app {

DeviceWatch::DeviceWatch(DeviceSession& session)
    : m_session(session)
{ }

DeviceWatch::~DeviceWatch()
{
    if (m_connector.joinable()) {
        m_connector.join();
    }
}

std::optional<DeviceState> DeviceWatch::tick()
{
    if (m_connector.joinable()) {
        if (!m_connectDone.load()) {
            return std::nullopt;
        }
        m_connector.join();
        const bool connected = m_connectResult == 0;
        m_willEncrypt = connected && m_connectWillEncrypt;
        return connected ? DeviceState::Connected : DeviceState::NoDevice;
    }
    if (!isSupportSoftwareInstalled()) {
        return DeviceState::SupportMissing;
    }
    if (m_session.device != nullptr && isDevicePresent()) {
        return std::nullopt;
    }
    m_willEncrypt = false;
    // A backup of the device that went away stops; the connection is not touched before it has.
    // The next tick looks again instead of waiting here: a paused scan holds its backup until
    // the user resumes it, which a waiting window would never let happen.
    ++quitRequests();
    if (!m_session.idle.load()) {
        return DeviceState::NoDevice;
    }
    disconnectDevice(m_session);
    m_connectDone = false;
    m_connector = std::thread([this] {
        m_connectResult = connectDevice(m_session, m_connectWillEncrypt);
        m_connectDone = true;
        if (m_finished) {
            m_finished();
        }
    });
    return DeviceState::NoDevice;
}

void DeviceWatch::disconnect()
{
    if (!m_connector.joinable()) {
        disconnectDevice(m_session);
    }
}

std::string deviceLabel(const DeviceSession& session)
{
    std::string label = session.deviceName + "(" + session.deviceClass;
    if (!session.productVersion.empty()) {
        label += " " + session.productVersion;
    }
    return label + ")";
}

} // namespace lumidex::app
