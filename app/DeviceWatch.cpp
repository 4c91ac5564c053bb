// The device watch: the support check, the presence check, the retry schedule and the
// connection on its own thread.
#include "app/DeviceWatch.h"

#include "device/DeviceArrivals.h"
#include "device/QuitRequests.h"

#include <algorithm>

namespace lumidex::app {

namespace {

class DeviceLibraryLink final : public DeviceWatchLink
{
public:
    bool supportInstalled() override { return isSupportSoftwareInstalled(); }
    bool devicePresent() override { return isDevicePresent(); }
    std::int32_t connect(DeviceSession& session, bool& willEncrypt) override
    {
        return connectDevice(session, willEncrypt);
    }
    void disconnect(DeviceSession& session) override { disconnectDevice(session); }
    bool reportArrivals(std::function<void()> arrived) override
    {
        m_arrivals = std::make_unique<DeviceArrivalListener>(std::move(arrived));
        return m_arrivals->listening();
    }

private:
    std::unique_ptr<DeviceArrivalListener> m_arrivals;
};

} // namespace

std::unique_ptr<DeviceWatchLink> deviceLibraryLink()
{
    return std::make_unique<DeviceLibraryLink>();
}

DeviceWatch::DeviceWatch(DeviceSession& session, std::unique_ptr<DeviceWatchLink> link)
    : m_session(session)
    , m_link(std::move(link))
{ }

DeviceWatch::~DeviceWatch()
{
    if (m_connector.joinable()) {
        m_connector.join();
    }
}

std::optional<DeviceState> DeviceWatch::tick()
{
    if (!m_arrivalsAsked) {
        m_arrivalsAsked = true;
        m_link->reportArrivals([this] {
            m_deviceArrived = true;
            if (m_wakeUp) {
                m_wakeUp();
            }
        });
    }
    if (m_connector.joinable()) {
        if (!m_connectDone.load()) {
            return std::nullopt;
        }
        m_connector.join();
        const bool connected = m_connectResult == 0;
        m_willEncrypt = connected && m_connectWillEncrypt;
        if (connected) {
            tryAgainAtOnce();
        }
        return connected ? DeviceState::Connected : DeviceState::NoDevice;
    }
    if (!m_link->supportInstalled()) {
        return DeviceState::SupportMissing;
    }
    if (m_session.device != nullptr && m_link->devicePresent()) {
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
    if (m_session.device != nullptr) {
        // The held device went away: the one that comes next is looked for at once.
        tryAgainAtOnce();
    }
    if (!attemptDue()) {
        return DeviceState::NoDevice;
    }
    m_link->disconnect(m_session);
    m_connectDone = false;
    m_connector = std::thread([this] {
        m_connectResult = m_link->connect(m_session, m_connectWillEncrypt);
        m_connectDone = true;
        if (m_wakeUp) {
            m_wakeUp();
        }
    });
    return DeviceState::NoDevice;
}

bool DeviceWatch::attemptDue()
{
    const bool arrived = m_deviceArrived.exchange(false);
    if (!arrived && m_ticksToNextAttempt > 0) {
        --m_ticksToNextAttempt;
        return false;
    }
    if (arrived) {
        m_retryInterval = 1;
    }
    m_ticksToNextAttempt = m_retryInterval - 1;
    m_retryInterval = std::min(2 * m_retryInterval, longestRetryInterval);
    return true;
}

void DeviceWatch::tryAgainAtOnce()
{
    m_ticksToNextAttempt = 0;
    m_retryInterval = 1;
}

void DeviceWatch::disconnect()
{
    if (!m_connector.joinable()) {
        m_link->disconnect(m_session);
        tryAgainAtOnce();
    }
}

std::string deviceLabel(const DeviceSession& session)
{
    std::string label = session.deviceName;
    if (!label.empty()) {
        label += ' ';
    }
    label += "(" + session.deviceClass;
    if (!session.productVersion.empty()) {
        label += " " + session.productVersion;
    }
    return label + ")";
}

} // namespace lumidex::app
