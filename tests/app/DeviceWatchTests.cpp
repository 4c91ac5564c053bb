// The device watch over a fake device layer, in simulated seconds (one tick each, plus the tick
// that the end of a connection attempt brings): how often it tries while no device is attached,
// and that a device the multiplexer reports attached is connected at once.
#include "app/DeviceWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace lumidex::app {
namespace {

// What the fake device layer shows and counts; shared with the link that the watch owns.
struct FakeDevices
{
    std::atomic<bool> attached {false};
    std::atomic<int> attempts {0};
    bool reportsArrivals = true;
    std::function<void()> arrived;
    int handle = 0; // its address stands for the connected device's handle
};

class FakeLink final : public DeviceWatchLink
{
public:
    explicit FakeLink(FakeDevices& devices)
        : m_devices(devices)
    { }

    bool supportInstalled() override { return true; }
    bool devicePresent() override { return m_devices.attached; }
    std::int32_t connect(DeviceSession& session, bool& willEncrypt) override
    {
        ++m_devices.attempts;
        willEncrypt = false;
        if (!m_devices.attached) {
            return deviceResult::Failed;
        }
        session.device = reinterpret_cast<idevice_t>(&m_devices.handle);
        return 0;
    }
    void disconnect(DeviceSession& session) override { session.device = nullptr; }
    bool reportArrivals(std::function<void()> arrived) override
    {
        if (m_devices.reportsArrivals) {
            m_devices.arrived = std::move(arrived);
        }
        return m_devices.reportsArrivals;
    }

private:
    FakeDevices& m_devices;
};

class DeviceWatchTest : public ::testing::Test
{
protected:
    void start()
    {
        watch = std::make_unique<DeviceWatch>(session, std::make_unique<FakeLink>(devices));
        watch->setWakeUp([this] {
            const std::lock_guard lock(m_mutex);
            ++m_wakeUps;
            m_woken.notify_all();
        });
    }

    // One second of the page's timer; a connection attempt it starts is taken up by the tick
    // that the attempt's end wakes, as the page does.
    std::optional<DeviceState> second()
    {
        const int wakeUpsBefore = wakeUps();
        std::optional<DeviceState> state = watch->tick();
        if (watch->isConnecting()) {
            std::unique_lock lock(m_mutex);
            m_woken.wait(lock, [&] { return m_wakeUps > wakeUpsBefore; });
            lock.unlock();
            state = watch->tick();
        }
        return state;
    }
    // The attempts made over `count` seconds.
    int attemptsOver(int count)
    {
        const int before = devices.attempts;
        for (int index = 0; index < count; ++index) {
            second();
        }
        return devices.attempts - before;
    }
    int wakeUps()
    {
        const std::lock_guard lock(m_mutex);
        return m_wakeUps;
    }

    FakeDevices devices;
    DeviceSession session;
    std::unique_ptr<DeviceWatch> watch;

private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
    int m_wakeUps = 0;
};

// With nothing attached the watch tries after 1, 2, 4, 8, 16 and 32 seconds, whether or not the
// multiplexer's news come through: 6 attempts in a minute, not 60.
TEST_F(DeviceWatchTest, TriesLessAndLessOftenWhileNoDeviceIsAttached)
{
    for (const bool reportsArrivals : {true, false}) {
        SCOPED_TRACE(reportsArrivals ? "with news of arrivals" : "without news of arrivals");
        devices.reportsArrivals = reportsArrivals;
        devices.attempts = 0;
        start();
        EXPECT_EQ(attemptsOver(60), 6);
        EXPECT_EQ(attemptsOver(60), 2) << "every 32 seconds at most";
        EXPECT_EQ(session.device, nullptr);
    }
}

// A device reported attached is connected at the tick its news wakes, however long the watch
// had waited; once it goes away the next one is looked for at once.
TEST_F(DeviceWatchTest, ConnectsADeviceAtOnceWhenItArrives)
{
    start();
    ASSERT_EQ(attemptsOver(40), 6);
    ASSERT_TRUE(devices.arrived);

    devices.attached = true;
    const int wakeUpsBefore = wakeUps();
    devices.arrived();
    EXPECT_EQ(wakeUps(), wakeUpsBefore + 1) << "the news wake the page";
    EXPECT_EQ(second(), DeviceState::Connected);
    EXPECT_EQ(devices.attempts, 7);
    EXPECT_EQ(attemptsOver(60), 0) << "an attached device is not connected again";

    devices.attached = false;
    EXPECT_EQ(second(), DeviceState::NoDevice);
    EXPECT_EQ(devices.attempts, 8) << "looked for at once when the device went";
    EXPECT_EQ(session.device, nullptr);
    EXPECT_EQ(attemptsOver(7), 3) << "then less and less often again";
}

} // namespace
} // namespace lumidex::app
