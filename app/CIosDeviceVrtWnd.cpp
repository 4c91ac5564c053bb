// The device page: its texts, the device watch and its tabs, and the start of a device scan.
#include "app/CIosDeviceVrtWnd.h"

#include "app/CDecryptionWnd.h"
#include "app/CMessageBox.h"
#include "app/CScanVrtWnd.h"
#include "app/LanguageSettings.h"
#include "app/MainMessages.h"
#include "app/MessageFormat.h"
#include "app/SectionTexts.h"
#include "app/UserGuide.h"
#include "device/DeviceBackup.h"
#include "device/EncryptionNote.h"
#include "store/BackupReader.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/GuiThread.h"
#include "toolkit/WindowImplBase.h"

#include <QScopedValueRollback>

namespace lumidex::app {

CIosDeviceVrtWnd::CIosDeviceVrtWnd(toolkit::WindowImplBase& window, const LanguageSettings& texts,
                                   CScanVrtWnd& scanPage, BackupReader& reader, const UserGuide& guide)
    : m_window(window)
    , m_texts(texts)
    , m_scanPage(scanPage)
    , m_reader(reader)
    , m_guide(guide)
    , m_watch(deviceSession())
{ }

void CIosDeviceVrtWnd::initialise()
{
    applyTexts();
    m_watch.session().workFolder = m_reader.workFolder();
    selectPage(isSupportSoftwareInstalled() ? DeviceState::NoDevice : DeviceState::SupportMissing);
    // A connection that ends or a device that arrives between two ticks is taken at once; the
    // tick is dropped when the window has gone by then.
    m_watch.setWakeUp([this] { toolkit::queueToGuiThread(m_window, [this] { watchTick(); }); });
    if (toolkit::Control* tabs = m_window.findControl(QStringLiteral("TabIosDevice"))) {
        tabs->startTimer(watchTimerId, watchInterval);
    }
}

void CIosDeviceVrtWnd::applyTexts()
{
    if (toolkit::Control* page = m_window.findControl(QStringLiteral("TabIosDevice"))) {
        applySectionTexts(*page, m_texts.section(sectionName));
    }
    // A connected device's label is the program's, whatever the language file says.
    if (m_connected) {
        showConnected();
    }
}

void CIosDeviceVrtWnd::notify(const toolkit::Notification& notification)
{
    const QString& name = notification.controlName;
    if (notification.type == toolkit::events::timer) {
        if (name == QLatin1String("TabIosDevice") && notification.wParam == watchTimerId) {
            watchTick();
        }
    } else if (notification.type == toolkit::events::click) {
        if (name == QLatin1String("BtnDeviceScan")) {
            scanDevice();
        } else if (name == QLatin1String("BtnAppleUrl")) {
            m_guide.open(UserGuide::Page::UsbDevice, &m_window);
        } else if (name == QLatin1String("BtnItunesRetry")) {
            selectPage(isSupportSoftwareInstalled() ? DeviceState::NoDevice : DeviceState::SupportMissing);
        }
    }
}

void CIosDeviceVrtWnd::watchTick()
{
    if (m_dialogOpen) {
        return;
    }
    const std::optional<DeviceState> state = m_watch.tick();
    if (!state) {
        return;
    }
    m_connected = *state == DeviceState::Connected;
    if (m_connected) {
        showConnected();
    }
    selectPage(*state);
    if (m_connected) {
        offerToRestoreEncryption();
    }
}

void CIosDeviceVrtWnd::selectPage(DeviceState state)
{
    if (auto* tabs = m_window.find<toolkit::TabLayoutUI>(QStringLiteral("TabIosDevice"))) {
        tabs->selectItem(static_cast<int>(state));
    }
}

void CIosDeviceVrtWnd::showConnected()
{
    if (toolkit::Control* label = m_window.findControl(QStringLiteral("IphoneInfo"))) {
        label->setText(QString::fromStdString(deviceLabel(m_watch.session())));
    }
}

void CIosDeviceVrtWnd::disconnect()
{
    m_watch.disconnect();
    if (m_connected) {
        m_connected = false;
        selectPage(DeviceState::NoDevice);
    }
}

void CIosDeviceVrtWnd::scanDevice()
{
    if (!m_connected || m_dialogOpen || m_scanPage.isScanning()) {
        return;
    }
    std::string password;
    if (m_watch.willEncrypt()) {
        // The watch holds the connection as the dialog found it until the outermost dialog closes.
        const QScopedValueRollback<bool> open(m_dialogOpen, true);
        CDecryptionWnd dialog(m_texts, CDecryptionWnd::Mode::Device);
        dialog.create(&m_window, 550, 200);
        const bool confirmed = dialog.showModal() == 1;
        password = dialog.password().toStdString();
        // The device answers while the GUI waits; the scan needs encryption off before it starts.
        const bool turnedOff = confirmed && disableBackupEncryption(m_watch.session(), password) == 0;
        if (confirmed && !turnedOff) {
            showMessageBox(m_texts, MessageBoxKind::Information, &m_window,
                           QString::fromStdString(m_texts.message("MSG0403")),
                           QString::fromStdString(m_texts.message("MSG0302")), 550, 200);
        }
        if (!turnedOff) {
            return;
        }
    }
    m_scanPage.setNextPassword(password);
    m_window.postMessage(mainMessages::startScan, static_cast<qint64>(CScanVrtWnd::ScanKind::Device));
}

void CIosDeviceVrtWnd::deviceScanEnded()
{
    DeviceSession& session = m_watch.session();
    if (session.encryptionLeftOff) {
        session.encryptionLeftOff = false;
        // The note stays: the device is offered the password step at its next connection.
        m_restoreOffered.erase(session.udid);
        tellEncryptionLeftOff();
    }
}

void CIosDeviceVrtWnd::offerToRestoreEncryption()
{
    DeviceSession& session = m_watch.session();
    if (!hasEncryptionNote(session.workFolder, session.udid)) {
        return;
    }
    if (m_watch.willEncrypt()) {
        // Turned on again meanwhile, by the user or another program.
        removeEncryptionNote(session.workFolder, session.udid);
        return;
    }
    if (!m_restoreOffered.insert(session.udid).second) {
        return;
    }
    // The watch holds the connection as the dialog found it until the outermost dialog closes.
    const QScopedValueRollback<bool> open(m_dialogOpen, true);
    // The device cannot check this password: it becomes the backup password. A typing mistake
    // would lock the person out of every later backup, so it is asked twice.
    const std::optional<QString> password = askPassword(CDecryptionWnd::Mode::RestoreEncryption);
    const std::optional<QString> confirmed =
        password ? askPassword(CDecryptionWnd::Mode::ConfirmRestore) : std::nullopt;
    const bool restored = password && confirmed && *password == *confirmed &&
        enableBackupEncryption(session, password->toStdString()) == 0;
    if (restored) {
        m_watch.setWillEncrypt(true);
    } else {
        // Told here; the next device scan tells it again only when it leaves encryption off.
        session.encryptionLeftOff = false;
        tellEncryptionLeftOff();
    }
}

std::optional<QString> CIosDeviceVrtWnd::askPassword(CDecryptionWnd::Mode mode)
{
    CDecryptionWnd dialog(m_texts, mode);
    dialog.create(&m_window, 550, 200);
    if (dialog.showModal() != 1) {
        return std::nullopt;
    }
    return dialog.password();
}

void CIosDeviceVrtWnd::tellEncryptionLeftOff()
{
    // The watch holds the connection as the dialog found it until the outermost dialog closes.
    const QScopedValueRollback<bool> open(m_dialogOpen, true);
    showMessageBox(m_texts, MessageBoxKind::Warning, &m_window, std::nullopt,
                   QString::fromStdString(withLineBreaks(m_texts.message("MSG0305"))), 550, 200);
}

} // namespace lumidex::app
