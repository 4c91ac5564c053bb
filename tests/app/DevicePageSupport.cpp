// The simulated device and the clean device session of the device page's tests.
#include "tests/app/DevicePageSupport.h"

#include "device/DeviceSession.h"
#include "store/BackupReader.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/ModalTestHook.h"

#include <cstdlib>

namespace lumidex::app::testing {

// The languages are copied before show() makes the window from program.texts().
void DevicePageTest::SetUp()
{
    program.copyShippedLanguages();
}

// The device session is process-wide, so it is disconnected and its encryption flags are set back
// to what a fresh test expects before the device and the refusing address are dropped.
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
    refusingAddress.reset();
}

// A new device replaces any earlier one of this test; exporting its address makes the device
// library talk to it.
test::SimulatedDevice& DevicePageTest::plug(test::SimulatedDeviceOptions options, bool attached)
{
    device = std::make_unique<test::SimulatedDevice>(std::move(options));
    device->setAttached(attached);
    device->exportAddress();
    return *device;
}

// The overwrite flag replaces any earlier address, and the fixture keeps the refusing address
// alive until teardown.
void DevicePageTest::unplugMultiplexer()
{
    refusingAddress = std::make_unique<fixtures::RefusingAddress>();
    ::setenv("USBMUXD_SOCKET_ADDRESS", refusingAddress->text().c_str(), 1);
}

void DevicePageTest::show()
{
    window = showMainWindow(program.texts(), &openedUrls);
}

// Gives -1 while no window or no such tab layout exists.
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
