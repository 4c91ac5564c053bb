// The simulated device and the clean device session of the device page's tests.
#include "tests/app/DevicePageSupport.h"

#include "device/DeviceSession.h"
#include "store/BackupReader.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/ModalTestHook.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumidex::app::testing {

void DevicePageTest::SetUp()
{
    program.copyShippedLanguages();
}

void DevicePageTest::TearDown()
{
    window.reset();
    toolkit::ModalTestHook::reset();
    // The session outlives the test; the next test's device must find it empty.
    DeviceSession& session = deviceSession();
    disconnectDevice(session);
    session.encryptionLeftOff = false;
    session.encryptionToRestore = false;
    session.willEncrypt = true;
    device.reset();
    if (deadPort >= 0) {
        ::close(deadPort);
    }
}

test::SimulatedDevice& DevicePageTest::plug(test::SimulatedDeviceOptions options, bool attached)
{
    device = std::make_unique<test::SimulatedDevice>(std::move(options));
    device->setAttached(attached);
    device->exportAddress();
    return *device;
}

void DevicePageTest::unplugMultiplexer()
{
    deadPort = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(deadPort, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(deadPort, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string value = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    ::setenv("USBMUXD_SOCKET_ADDRESS", value.c_str(), 1);
}

void DevicePageTest::show()
{
    window = showMainWindow(program.texts(), &openedUrls);
}

int DevicePageTest::devicePageTab() const
{
    const auto* tabs = window->find<toolkit::TabLayoutUI>(QStringLiteral("TabIosDevice"));
    return tabs != nullptr ? tabs->currentIndex() : -1;
}

bool DevicePageTest::waitForTab(int tab)
{
    return runEventsUntil([this, tab] { return devicePageTab() == tab; });
}

std::string DevicePageTest::demoBackup()
{
    return writeBackup(program / "device-content", backupNamed("Demo iPhone", "2021-01-01T10:00:00Z"),
                       BackupContent::Demo);
}

std::string DevicePageTest::workFolder() const
{
    return BackupReader().workFolder();
}

} // namespace lumidex::app::testing
