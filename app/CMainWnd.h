// The main window: the skinned window of "xml\skin.xml" with its caption band (product name,
// assist menu, minimise, maximise or restore, close), the home page with its two option cards
// over the device page and the backup list page, and the scan page. The pages are handlers of
// their own, registered under their layout parts' virtual-window names; the window owns them,
// its drop shadow and the assist menu, and re-applies every text when the language changes.
#pragma once

#include "app/AssistMenu.h"
#include "app/CIosDeviceVrtWnd.h"
#include "app/CItunesBackupVrtWnd.h"
#include "app/CPreviewVrtWnd.h"
#include "app/CScanVrtWnd.h"
#include "app/UserGuide.h"
#include "store/BackupReader.h"
#include "toolkit/CWndShadow.h"
#include "toolkit/WindowImplBase.h"

#include <functional>
#include <memory>
#include <vector>

namespace lumidex::app {

class LanguageSettings;

class CMainWnd : public toolkit::WindowImplBase
{
public:
    // Opens a folder of recovered files in the user's file manager; tests give their own.
    using UrlOpener = std::function<void(const QString& url)>;

    // Posted after a language change: every text is set again.
    static constexpr int reapplyTextsMessage = 1030;

    // The backups are read from `folders` (by default the current user's backup root).
    explicit CMainWnd(LanguageSettings& texts, UrlOpener openUrl = openInBrowser,
                      BackupReaderFolders folders = BackupReaderFolders::forCurrentUser());
    ~CMainWnd() override;

    // Builds the window and its pages from the skin package, at its layout's size (1000 by 650,
    // also its minimum). Call once, before the window is shown.
    void create();

    // Registers `page` for the notifications of the layout part `virtualWindow`. Pages are
    // initialised at "windowinit" and asked for their texts after a language change, in the
    // order they were registered. Register before the window is first shown.
    void registerPage(const QString& virtualWindow, PageHandler& page);

    // Shows the window, restored from the task bar (a maximised window stays maximised), in
    // front and active: a second start of the program asks for this.
    void bringForward();

    // Sets every text of the current language again: section "MainWnd", the product name from
    // "MSG1209", the version line under the home cards from "MSG1400" and the build's version,
    // then each page's texts.
    void applyTexts();

    const toolkit::CWndShadow& shadow() const { return m_shadow; }
    // The assist menu; made at "windowinit".
    AssistMenu* assistMenu() const { return m_assistMenu.get(); }
    BackupReader& backupReader() { return m_reader; }
    CIosDeviceVrtWnd& devicePage() { return m_devicePage; }
    CItunesBackupVrtWnd& backupPage() { return m_backupPage; }
    CScanVrtWnd& scanPage() { return m_scanPage; }
    CPreviewVrtWnd& previewPane() { return m_previewPanel; }

    static void openInBrowser(const QString& url);

protected:
    void notify(const toolkit::Notification& notification) override;
    void handleMessage(int message, qint64 wParam, qint64 lParam) override;
    // A close during a scan, or with results on view, asks first.
    bool queryClose(int result) override;

private:
    void initialise();
    void applyWindowTexts();
    void selectHomeSource(bool device);
    void openAssistMenu();
    void assistItemChosen(const QString& itemName);
    void scanStateChanged(qint64 state);

    LanguageSettings& m_texts;
    UrlOpener m_openUrl;
    UserGuide m_guide; // before the device page, which links into it
    toolkit::CWndShadow m_shadow;
    BackupReader m_reader; // before the pages, which hold on to it
    CIosDeviceVrtWnd m_devicePage;
    CItunesBackupVrtWnd m_backupPage;
    CScanVrtWnd m_scanPage;
    CPreviewVrtWnd m_previewPanel;
    std::vector<std::pair<QString, PageHandler*>> m_pages; // in the order of registration
    std::unique_ptr<AssistMenu> m_assistMenu;
};

} // namespace lumidex::app
