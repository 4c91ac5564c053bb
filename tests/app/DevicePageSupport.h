// What the device page's tests share: a simulated device that the process's device library
// talks to, the main window over it, and the process-wide device session left disconnected and
// clean after each test, so that the next test's device is connected anew.
#pragma once

#include "tests/app/PageFlowSupport.h"
#include "tests/fixtures/RefusingAddress.h"
#include "tests/fixtures/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumidex::app::testing {

class DevicePageTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A simulated device, attached unless told otherwise; the device library talks to it from
    // now on.
    test::SimulatedDevice& plug(test::SimulatedDeviceOptions options = {}, bool attached = true);
    // Points the device library at a port where no multiplexer listens.
    void unplugMultiplexer();

    void show();
    // The page "TabIosDevice" shows; waiting for a page runs the watch until it is shown.
    int devicePageTab() const;
    bool waitForTab(int tab);
    // A fixture backup with the demo content, outside the backup root, for the device to send.
    std::string demoBackup();
    // The per-user work folder of the program, where the encryption notes are kept.
    std::string workFolder() const;
    QString message(const char* key) { return QString::fromStdString(program.texts().message(key)); }

    TestProgram program;
    std::unique_ptr<test::SimulatedDevice> device;
    std::unique_ptr<CMainWnd> window;
    std::vector<QString> openedUrls;
    // The address of unplugMultiplexer.
    std::unique_ptr<fixtures::RefusingAddress> refusingAddress;
};

} // namespace lumidex::app::testing
