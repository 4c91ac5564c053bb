// The device page of the home page (virtual window "IosDeviceVtrWnd", layout
// "xml/PageIosDevice.xml"). Its tab "TabIosDevice" shows what the device watch finds once a
// second: usbmuxd not running (page 0, which says what to install and links to the user guide's
// page on USB devices), no device (page 1), or the connected device with its name, class and
// version (page 2), whose Start Scan asks for the backup password of a device that encrypts its
// backups, turns encryption off for the scan and starts a device scan. It also tells the user
// when this program could not turn a device's backup encryption on again, and offers to do it
// when such a device is connected.
#pragma once

#include "app/CDecryptionWnd.h"
#include "app/DeviceWatch.h"
#include "app/PageHandler.h"

#include <QString>

#include <optional>
#include <set>
#include <string>

namespace lumidex {
class BackupReader;
}

namespace lumidex::toolkit {
class WindowImplBase;
}

namespace lumidex::app {

class CScanVrtWnd;
class LanguageSettings;
class UserGuide;

class CIosDeviceVrtWnd : public PageHandler
{
public:
    static constexpr const char* virtualWindowName = "IosDeviceVtrWnd";
    static constexpr const char* sectionName = "PageIosDevice";
    // The device watch timer on "TabIosDevice".
    static constexpr int watchTimerId = 101;
    static constexpr int watchInterval = 1000; // milliseconds

    // The page stores the password of a device scan in `scanPage`; the device connection goes
    // into the process-wide session, whose work folder becomes the reader's. The link of page 0
    // ("BtnAppleUrl") opens the USB page of `guide`.
    CIosDeviceVrtWnd(toolkit::WindowImplBase& window, const LanguageSettings& texts, CScanVrtWnd& scanPage,
                     BackupReader& reader, const UserGuide& guide);

    // Texts, the first page by the support software, and the device watch timer.
    void initialise() override;
    void applyTexts() override;
    void notify(const toolkit::Notification& notification) override;

    // One tick of the device watch (the timer's, or the end of a connection attempt).
    void watchTick();
    // Ends the device connection after a scan; the next tick connects again.
    void disconnect();
    // After a device scan: tells the user when the device's backup encryption was left off.
    void deviceScanEnded();

    bool isConnected() const { return m_connected; }
    // A connection is being made on its own thread; the session is its until it ends.
    bool isConnecting() const { return m_watch.isConnecting(); }

private:
    void selectPage(DeviceState state);
    void showConnected();
    void scanDevice();
    // A device whose backup encryption this program turned off and did not turn on again:
    // asked once per device and program run for the password to turn it on.
    void offerToRestoreEncryption();
    // The password typed into the password dialog of `mode`; nothing when it was cancelled.
    std::optional<QString> askPassword(CDecryptionWnd::Mode mode);
    void tellEncryptionLeftOff();

    toolkit::WindowImplBase& m_window;
    const LanguageSettings& m_texts;
    CScanVrtWnd& m_scanPage;
    BackupReader& m_reader;
    const UserGuide& m_guide;
    DeviceWatch m_watch;
    bool m_connected = false;
    // A dialog of the page is open: the watch waits, so the connection stays as the dialog
    // found it.
    bool m_dialogOpen = false;
    std::set<std::string> m_restoreOffered; // by udid
};

} // namespace lumidex::app
