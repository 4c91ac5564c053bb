// The main window: its start, its texts, the home page's option cards and the assist menu.
#include "app/CMainWnd.h"

#include "app/AboutBox.h"
#include "app/CMessageBox.h"
#include "app/LanguageSettings.h"
#include "app/MainMessages.h"
#include "app/MessageFormat.h"
#include "app/SectionTexts.h"
#include "platform/ProgramPaths.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ContainerUI.h"

#include <QDesktopServices>
#include <QUrl>

namespace lumidex::app {

namespace {

const QColor selectedCardText(0xFF, 0xFF, 0xFF);
const QColor cardText(0x00, 0x00, 0x00);

} // namespace

CMainWnd::CMainWnd(LanguageSettings& texts, UrlOpener openUrl, BackupReaderFolders folders)
    : m_texts(texts)
    , m_openUrl(std::move(openUrl))
    , m_guide(texts, platform::programDataFolder())
    , m_reader(std::move(folders))
    , m_devicePage(*this, texts, m_scanPage, m_reader, m_guide)
    , m_backupPage(*this, texts, m_reader, m_scanPage)
    , m_scanPage(*this, texts, m_reader)
    , m_previewPanel(*this, texts, m_reader)
{
    m_scanPage.setPreviewPane(&m_previewPanel);
    m_previewPanel.setPlayerFolder(platform::helperProgramFolder());
    setObjectName(QStringLiteral("FileRecoveryWnd"));
    setWindowTitle(QStringLiteral("Lumidex"));
    m_scanPage.setFolderOpener(m_openUrl);
    m_scanPage.setDeviceDisconnect([this] { m_devicePage.disconnect(); });
}

CMainWnd::~CMainWnd()
{
    // A scan's worker ends before anything it reports to goes.
    m_scanPage.shutDown();
    // The pages go before the window's controls do; nothing may reach them meanwhile.
    for (const auto& [virtualWindow, page] : m_pages) {
        unregisterHandler(virtualWindow);
    }
}

void CMainWnd::create()
{
    WindowImplBase::create(QStringLiteral("xml\\skin.xml"));
    registerPage(QString::fromLatin1(CIosDeviceVrtWnd::virtualWindowName), m_devicePage);
    registerPage(QString::fromLatin1(CItunesBackupVrtWnd::virtualWindowName), m_backupPage);
    registerPage(QString::fromLatin1(CScanVrtWnd::virtualWindowName), m_scanPage);
    registerPage(QString::fromLatin1(CPreviewVrtWnd::virtualWindowName), m_previewPanel);
}

void CMainWnd::registerPage(const QString& virtualWindow, PageHandler& page)
{
    registerHandler(virtualWindow, &page);
    m_pages.emplace_back(virtualWindow, &page);
}

void CMainWnd::bringForward()
{
    // Out of the task bar, back to the size it had: a maximised window stays maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void CMainWnd::initialise()
{
    m_shadow.setSize(4);
    m_shadow.setPosition(0, 0);
    m_shadow.setDarkness(120);
    m_shadow.setColor(QColor(45, 45, 45));
    m_shadow.create(*this);
    m_assistMenu = std::make_unique<AssistMenu>(*this, m_texts);
    applyWindowTexts();
    for (const auto& [virtualWindow, page] : m_pages) {
        page->initialise();
    }
}

void CMainWnd::applyTexts()
{
    applyWindowTexts();
    for (const auto& [virtualWindow, page] : m_pages) {
        page->applyTexts();
    }
}

void CMainWnd::applyWindowTexts()
{
    applySectionTexts(*this, m_texts, "MainWnd");
    if (toolkit::Control* productName = findControl(QStringLiteral("LblProductName"))) {
        productName->setText(QString::fromStdString(m_texts.message("MSG1209")));
    }
    if (toolkit::Control* version = findControl(QStringLiteral("LblVersion"))) {
        version->setText(
            QString::fromStdString(formatMessage(m_texts.message("MSG1400"), {programVersion()})));
    }
}

void CMainWnd::selectHomeSource(bool device)
{
    const QColor deviceText = device ? selectedCardText : cardText;
    const QColor backupText = device ? cardText : selectedCardText;
    for (const char* name : {"TxtIosDevice1", "TxtIosDevice2"}) {
        if (toolkit::Control* text = findControl(QString::fromLatin1(name))) {
            text->setTextColor(deviceText);
        }
    }
    for (const char* name : {"TxtBackupFile1", "TxtBackupFile2"}) {
        if (toolkit::Control* text = findControl(QString::fromLatin1(name))) {
            text->setTextColor(backupText);
        }
    }
    if (auto* pages = find<toolkit::TabLayoutUI>(QStringLiteral("TabPage"))) {
        pages->selectItem(device ? 0 : 1);
    }
}

void CMainWnd::openAssistMenu()
{
    toolkit::Control* button = findControl(QStringLiteral("BtnAssist"));
    if (m_assistMenu == nullptr || button == nullptr) {
        return;
    }
    const QWidget& widget = button->widget();
    m_assistMenu->popup(widget.mapToGlobal(widget.rect().bottomLeft() + QPoint(0, 1)));
}

void CMainWnd::assistItemChosen(const QString& itemName)
{
    if (m_assistMenu == nullptr) {
        return;
    }
    const AssistMenu::Choice choice = m_assistMenu->choiceOf(itemName);
    switch (choice.action) {
    case AssistMenu::Action::OpenUserGuide:
        m_guide.open(UserGuide::Page::Contents, this);
        break;
    case AssistMenu::Action::OpenAbout:
        showAboutBox(m_texts, this);
        break;
    case AssistMenu::Action::OpenSupport:
        m_guide.open(UserGuide::Page::Troubleshooting, this);
        break;
    case AssistMenu::Action::ChooseLanguage:
        m_texts.setLanguage(choice.language);
        postMessage(reapplyTextsMessage);
        break;
    case AssistMenu::Action::Exit:
        requestClose(1);
        break;
    case AssistMenu::Action::None:
        break;
    }
}

void CMainWnd::notify(const toolkit::Notification& notification)
{
    const QString& type = notification.type;
    const QString& name = notification.controlName;
    if (type == toolkit::events::windowInit) {
        initialise();
    } else if (type == toolkit::events::selectChanged && notification.wParam != 0 &&
               (name == QLatin1String("OptIosDevice") || name == QLatin1String("OptBackupFile"))) {
        selectHomeSource(name == QLatin1String("OptIosDevice"));
    } else if (type == toolkit::events::click && name == QLatin1String("BtnAssist")) {
        openAssistMenu();
    } else if (type == toolkit::events::itemClick && notification.sender == nullptr) {
        assistItemChosen(name);
    } else {
        WindowImplBase::notify(notification);
    }
}

void CMainWnd::handleMessage(int message, qint64 wParam, qint64 lParam)
{
    if (message == reapplyTextsMessage) {
        applyTexts();
        return;
    }
    if (message == mainMessages::previewReady) {
        m_previewPanel.showPrepared(wParam);
        return;
    }
    if (message == mainMessages::startScan) {
        if (wParam == static_cast<qint64>(CScanVrtWnd::ScanKind::Backup)) {
            m_scanPage.startScan(CScanVrtWnd::ScanKind::Backup);
        } else if (wParam == static_cast<qint64>(CScanVrtWnd::ScanKind::Device)) {
            m_scanPage.startScan(CScanVrtWnd::ScanKind::Device);
        }
        return;
    }
    // The scan's own messages; those of a scan that has been replaced are passed over.
    if (lParam != m_scanPage.scanNumber()) {
        return;
    }
    switch (message) {
    case mainMessages::refreshCounts:
        m_scanPage.refreshCounts();
        break;
    case mainMessages::selectFirstCategory:
        m_scanPage.selectFirstCategory();
        break;
    case mainMessages::scanEnded:
        m_scanPage.scanEnded();
        m_backupPage.setBackupPageEnabled(true);
        if (m_scanPage.kind() == CScanVrtWnd::ScanKind::Device) {
            m_devicePage.deviceScanEnded();
        }
        break;
    case mainMessages::scanState:
        scanStateChanged(wParam);
        break;
    default:
        break;
    }
}

void CMainWnd::scanStateChanged(qint64 state)
{
    const bool backupScan = m_scanPage.kind() == CScanVrtWnd::ScanKind::Backup;
    if (state == mainMessages::showScanPage) {
        if (backupScan) {
            m_backupPage.setBackupPageEnabled(true);
        }
        if (auto* pages = find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))) {
            pages->selectItem(1);
        }
    } else if (state == mainMessages::wrongPassword && backupScan) {
        // The worker ends right after this message; it is gone before a new scan may start.
        m_scanPage.shutDown();
        m_backupPage.askAgainAfterWrongPassword();
    } else if (state == mainMessages::wrongPassword) {
        // The device refused the password at the start of its backup: nothing was scanned.
        m_scanPage.shutDown();
        showMessageBox(m_texts, MessageBoxKind::Information, this,
                       QString::fromStdString(m_texts.message("MSG0403")),
                       QString::fromStdString(m_texts.message("MSG0302")), 550, 200);
        m_scanPage.discardScan();
        m_devicePage.disconnect();
    } else if (state == mainMessages::prepareFailed) {
        showMessageBox(m_texts, MessageBoxKind::Error, this,
                       QString::fromStdString(m_texts.message("MSG0401")),
                       QString::fromStdString(withLineBreaks(m_texts.message("MSG0201"))), 600, 200);
    }
}

bool CMainWnd::queryClose(int)
{
    return m_scanPage.confirmClose() == 1;
}

void CMainWnd::openInBrowser(const QString& url)
{
    QDesktopServices::openUrl(QUrl(url));
}

} // namespace lumidex::app
