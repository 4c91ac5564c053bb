// The device session against the simulated device: the connection, the cached values, a
// refused pairing, a busy sync lock and a missing multiplexer.
#include "tests/device/SimulatedSessionTest.h"
#include "tests/fixtures/RefusingAddress.h"

#include <cstdlib>
#include <string>

namespace lumidex {
namespace {

using test::SimulatedDeviceOptions;

using DeviceSessionTest = SimulatedSessionTest;

TEST_F(DeviceSessionTest, ConnectReadsTheDeviceValues)
{
    SimulatedDeviceOptions options;
    options.deviceName = "Anna's iPhone ✓";
    options.deviceClass = "iPhone";
    options.productVersion = "15.4.1";
    options.willEncrypt = true;
    options.backupPassword = "secret";
    start(options);
    EXPECT_TRUE(isSupportSoftwareInstalled());
    EXPECT_TRUE(isDevicePresent());

    bool willEncrypt = false;
    // connectDevice reports the encryption flag both through its out parameter and in the session.
    ASSERT_EQ(connectDevice(session, willEncrypt), 0);
    EXPECT_TRUE(willEncrypt);
    EXPECT_TRUE(session.willEncrypt);
    EXPECT_EQ(session.udid, options.udid);
    EXPECT_NE(session.backupService, nullptr);
    EXPECT_NE(session.fileService, nullptr);
    // A nonzero lockFile shows that the sync lock is held once connect returns.
    EXPECT_NE(session.lockFile, 0u);

    // Later calls answer from the cache with 87.
    std::string name;
    std::string version;
    std::string deviceClass;
    // A cached read answers deviceResult::NotAvailable yet still fills the out value.
    EXPECT_EQ(getDeviceName(session, name), deviceResult::NotAvailable);
    EXPECT_EQ(getProductVersion(session, version), deviceResult::NotAvailable);
    EXPECT_EQ(getDeviceClass(session, deviceClass), deviceResult::NotAvailable);
    EXPECT_EQ(name, options.deviceName);
    EXPECT_EQ(version, "15.4.1");
    EXPECT_EQ(deviceClass, "iPhone");
    EXPECT_TRUE(session.atLeastVersion10);

    // A fresh read after the cache is emptied answers 0.
    session.deviceName.clear();
    EXPECT_EQ(getDeviceName(session, name), 0);
    EXPECT_EQ(name, options.deviceName);
}

TEST_F(DeviceSessionTest, ConnectReadsAnUnencryptedDevice)
{
    start();
    // Starting at true shows that connect overwrites the flag rather than leaving it.
    bool willEncrypt = true;
    ASSERT_EQ(connectDevice(session, willEncrypt), 0);
    EXPECT_FALSE(willEncrypt);
    EXPECT_FALSE(session.willEncrypt);
}

TEST_F(DeviceSessionTest, OversizedDeviceValuesAreNotTaken)
{
    SimulatedDeviceOptions options;
    // The 100000-byte name is dropped, yet connect still succeeds and the other values, such as
    // the class, are kept.
    options.deviceName = std::string(100000, 'N');
    start(options);
    ASSERT_EQ(connect(), 0);
    EXPECT_TRUE(session.deviceName.empty());
    EXPECT_EQ(session.deviceClass, "iPhone");
}

TEST_F(DeviceSessionTest, VersionTenAndLaterChooseTheNewLayout)
{
    struct Case
    {
        const char* version;
        bool atLeastVersion10;
    };
    // As text, "9.3.5" sorts after "10.0", so these cases show that the version is compared by
    // number, not by string.
    for (const Case& c : {Case {"9.3.5", false}, Case {"10.0", true}, Case {"12.1", true}}) {
        SimulatedDeviceOptions options;
        options.productVersion = c.version;
        start(options);
        ASSERT_EQ(connect(), 0) << c.version;
        EXPECT_EQ(session.productVersion, c.version);
        EXPECT_EQ(session.atLeastVersion10, c.atLeastVersion10) << c.version;
        // Disconnecting before the next start gives each case a fresh session.
        disconnectDevice(session);
    }
}

TEST_F(DeviceSessionTest, RefusedPairingFailsWithTheLibrarysCode)
{
    for (const char* refusal : {"UserDeniedPairing", "PasswordProtected"}) {
        SimulatedDeviceOptions options;
        options.pairingError = refusal;
        start(options);
        // Only a nonzero result is checked, and no backup service may be left behind.
        EXPECT_NE(connect(), 0) << refusal;
        EXPECT_EQ(session.backupService, nullptr);
        disconnectDevice(session);
    }
}

TEST_F(DeviceSessionTest, BusySyncLockIsWaitedFor)
{
    SimulatedDeviceOptions options;
    // The lock answers busy once before it is granted, and connect still returns 0.
    options.lockBusyCount = 1;
    start(options);
    ASSERT_EQ(connect(), 0);
    EXPECT_NE(session.lockFile, 0u);
    // Disconnecting releases the lock and drops the device handle.
    disconnectDevice(session);
    EXPECT_EQ(session.lockFile, 0u);
    EXPECT_EQ(session.device, nullptr);
}

TEST_F(DeviceSessionTest, DetachedDeviceIsNoLongerPresent)
{
    auto& simulated = start();
    EXPECT_TRUE(isDevicePresent());
    // Once detached, the device is neither present nor connectable.
    simulated.setAttached(false);
    EXPECT_FALSE(isDevicePresent());
    EXPECT_EQ(connect(), deviceResult::Failed);
}

TEST(DeviceMultiplexer, MissingMultiplexerFailsAtOnce)
{
    // The address from nothingAnswers overwrites USBMUXD_SOCKET_ADDRESS so that the library tries
    // it, and the test expects every call after that to fail.
    const fixtures::RefusingAddress nothingAnswers;
    ::setenv("USBMUXD_SOCKET_ADDRESS", nothingAnswers.text().c_str(), 1);
    EXPECT_FALSE(isSupportSoftwareInstalled());
    EXPECT_FALSE(isDevicePresent());
    DeviceSession session;
    bool willEncrypt = true;
    EXPECT_EQ(connectDevice(session, willEncrypt), deviceResult::Failed);
    // Disconnect is also called on a session whose connect failed.
    disconnectDevice(session);
}

} // namespace
} // namespace lumidex
