// Screenshots of the device page for review, in English and in German: its three tabs (the
// device-support software missing, no device, a connected device), the password step that
// turns a device's backup encryption on again, and the box that says it was left off. They are
// written into the build folder (screenshots/).
#include "app/CDecryptionWnd.h"
#include "app/CMessageBox.h"
#include "app/MessageFormat.h"
#include "tests/app/DevicePageSupport.h"
#include "toolkit/ButtonUI.h"

#include <QDir>
#include <gtest/gtest.h>

namespace lumidex::app {
namespace {

using namespace testing;

class DevicePageScreenshots : public DevicePageTest, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        DevicePageTest::SetUp();
        program.texts().setLanguage(GetParam());
    }

    void showDevicePage()
    {
        show();
        auto* option = window->find<toolkit::ButtonUI>(QStringLiteral("OptIosDevice"));
        ASSERT_NE(option, nullptr);
        option->performClick();
        runPendingEvents();
    }

    void save(QWidget& shown, const char* name)
    {
        const QString folder = QStringLiteral(LUMIDEX_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        const QString file =
            QStringLiteral("%1/%2_%3.png")
                .arg(folder, QString::fromLatin1(name), QString::fromLatin1(GetParam()).toLower());
        EXPECT_TRUE(shown.grab().save(file)) << file.toStdString();
    }
};

TEST_P(DevicePageScreenshots, TheSupportSoftwareMissing)
{
    unplugMultiplexer();
    showDevicePage();
    EXPECT_EQ(devicePageTab(), 0);
    save(*window, "device_page_support_missing");
}

TEST_P(DevicePageScreenshots, NoDevice)
{
    plug({}, false);
    showDevicePage();
    EXPECT_EQ(devicePageTab(), 1);
    save(*window, "device_page_no_device");
}

TEST_P(DevicePageScreenshots, AConnectedDevice)
{
    test::SimulatedDeviceOptions options;
    options.deviceName = "Anna's iPhone";
    plug(options);
    showDevicePage();
    ASSERT_TRUE(waitForTab(2));
    runPendingEvents();
    save(*window, "device_page_connected");
}

TEST_P(DevicePageScreenshots, TheDialogsOfBackupEncryptionLeftOff)
{
    CDecryptionWnd password(program.texts(), CDecryptionWnd::Mode::RestoreEncryption);
    password.create(nullptr, 550, 200);
    password.show();
    runPendingEvents();
    save(password, "dialog_restore_encryption");

    CMessageBox box(program.texts(), MessageBoxKind::Warning,
                    QString::fromStdString(program.texts().message("MSG0405")),
                    QString::fromStdString(withLineBreaks(program.texts().message("MSG0305"))));
    box.create(nullptr, 550, 200);
    box.show();
    runPendingEvents();
    save(box, "box_encryption_left_off");
}

INSTANTIATE_TEST_SUITE_P(Languages, DevicePageScreenshots, ::testing::Values("English", "German"));

} // namespace
} // namespace lumidex::app
