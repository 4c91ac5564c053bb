// A test with a simulated device that the process's device library talks to, and a session
// that is disconnected before the device goes.
#pragma once

#include "device/DeviceSession.h"
#include "tests/fixtures/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumidex {

class SimulatedSessionTest : public testing::Test
{
protected:
    void TearDown() override { disconnectDevice(session); }

    test::SimulatedDevice& start(test::SimulatedDeviceOptions options = {})
    {
        device = std::make_unique<test::SimulatedDevice>(std::move(options));
        device->exportAddress();
        return *device;
    }

    std::int32_t connect()
    {
        bool willEncrypt = false;
        return connectDevice(session, willEncrypt);
    }

    std::unique_ptr<test::SimulatedDevice> device;
    DeviceSession session;
};

} // namespace lumidex
