// The scan page, page 1 of "MainTabPage" (virtual window "ScanVtrWnd", layout
// "xml/PageScan.xml"). It runs one scan at a time over ScanRun on its worker thread and shows
// it: the progress bar by the run's rules, pause and stop with their questions, the category
// tree with a count per category, and, as each category's step ends, its item list with check
// boxes mirrored from the item map and the deleted-only filter. The worker never touches a
// widget: each of its events is queued to the GUI thread, tagged with the scan's number, and
// dropped there when that scan has been replaced by another.
#pragma once

#include "app/ListLayoutFile.h"
#include "app/PageHandler.h"
#include "store/BackupSummary.h"
#include "store/ItemKind.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumidex {
class BackupReader;
class IPhoneRecoveryParse;
class ScanRun;
enum class ScanStep;
} // namespace lumidex

namespace lumidex::toolkit {
class WindowImplBase;
struct TreeNode;
} // namespace lumidex::toolkit

namespace lumidex::app {

class CPreviewVrtWnd;
class CategoryTree;
class ItemListFiller;
class LanguageSettings;

class CScanVrtWnd : public PageHandler
{
public:
    static constexpr const char* virtualWindowName = "ScanVtrWnd";
    static constexpr const char* sectionName = "PageScan";

    enum class ScanKind
    {
        Device = 0,
        Backup = 1
    };

    // Makes the data source of a backup scan, attached to the reader.
    using SourceFactory = std::function<std::unique_ptr<IPhoneRecoveryParse>(BackupReader& reader)>;

    CScanVrtWnd(toolkit::WindowImplBase& window, const LanguageSettings& texts, BackupReader& reader);
    // Stops a running scan and waits for its worker.
    ~CScanVrtWnd() override;

    // Builds the category tree and sets the texts.
    void initialise() override;
    // The section "PageScan" except "LblStatistics" (also the names of the tree, the titles of
    // the list and the deleted-only switch), then the texts that come from messages: the pause
    // button, the scan type and remark of the scan kind, and the statistics line. A note, call or
    // contact in the preview pane is shown again in the new language.
    void applyTexts() override;
    void notify(const toolkit::Notification& notification) override;

    // The backup of the next scan and its password, given by the backup list page.
    void setChosenBackup(const BackupSummary& summary) { m_chosenBackup = summary; }
    const BackupSummary& chosenBackup() const { return m_chosenBackup; }
    void setNextPassword(std::string password) { m_password = std::move(password); }
    // The source of the next backup scans; the backup on disk by default (tests give a scripted
    // one to hold a scan where they want it).
    void setSourceFactory(SourceFactory factory) { m_makeSource = std::move(factory); }
    // Ends the device connection when a scan has ended; the main window gives its device page's.
    void setDeviceDisconnect(std::function<void()> disconnect) { m_disconnectDevice = std::move(disconnect); }
    // Where the recover window opens its destination folder (a file URL); the main window gives
    // its own shell opener.
    void setFolderOpener(std::function<void(const QString& url)> opener) { m_openFolder = std::move(opener); }
    // The folder of the page templates of a recover run; "template" beside the program by
    // default (tests give the build's).
    void setTemplateFolder(std::string folder) { m_templateFolder = std::move(folder); }
    // The preview pane that shows the selected row; none: rows are not previewed.
    void setPreviewPane(CPreviewVrtWnd* pane) { m_preview = pane; }

    // Starts a scan of the chosen backup or of the connected device (message 1031). Nothing
    // happens while a scan runs: a second start never starts a second scan.
    void startScan(ScanKind kind);
    // The handlers of the worker's messages 1032, 1033 and 1034.
    void refreshCounts();
    void selectFirstCategory();
    void scanEnded();

    // Asked before the main window closes: 1 to close (a running scan is stopped and its worker
    // has ended), 2 to stay open.
    int confirmClose();
    // Stops a running scan and waits for its worker; the window calls it before it goes.
    void shutDown();
    // A scan that could not open its backup and will not be tried again (its password was
    // asked for anew and cancelled): the page forgets it and the home page is shown.
    void discardScan();

    ScanKind kind() const { return m_kind; }
    // The name of what the latest scan read: the backup's display name, or the device's name.
    const std::string& scannedName() const { return m_scannedName; }
    // The number of the latest scan; the worker's messages carry it as lParam.
    long long scanNumber() const { return m_scanNumber; }
    bool isScanning() const;
    bool isPaused() const { return m_paused; }
    // The run of the latest scan; null before the first and after Home.
    ScanRun* run() const { return m_run.get(); }
    // The category whose items are listed.
    std::optional<ItemKind> listedCategory() const;

private:
    void findControls();
    void applyScanTexts();
    void updateStatistics();
    void updateRecoverButton();
    void reset();
    void setAnimations(bool playing);
    void stepFinished(ScanStep step, const std::vector<ItemKind>& filled);
    // Runs `change` on the GUI thread, unless the scan `number` has been replaced by then.
    void onGuiThread(long long number, std::function<void()> change);

    void pauseOrResume();
    void stopScan();
    void goHome();
    void recover();
    // Opens the print window for the category selected in the tree.
    void print();
    void categorySelected(const toolkit::TreeNode* node);
    void categoryTicked(const toolkit::TreeNode* node, bool ticked);
    void rowTicked(int row, bool ticked);
    void rowSelected(int row);
    void openApplication(int row);
    void backToApplications();
    void filterChanged(bool deletedOnly);
    void showFilterState();
    void showUnreadCategories();
    // "Please wait ..." while the scan runs, "Paused" while the user holds it.
    void showWaitText();
    // The line of a scan that ended without any items: stopped, or nothing found.
    void showScanEnd();
    // The sentence over a deleted-only list that shows no row.
    void showEmptyListNote();
    // Shows the selected note, call or contact once more (after a change of language).
    void previewTextAgain();
    void syncCategoryCheck(ItemKind kind);

    toolkit::WindowImplBase& m_window;
    const LanguageSettings& m_texts;
    BackupReader& m_reader;
    ScanKind m_kind = ScanKind::Backup;
    BackupSummary m_chosenBackup;
    std::string m_password;
    std::string m_scannedName;
    SourceFactory m_makeSource;
    std::function<void()> m_disconnectDevice;
    std::function<void(const QString& url)> m_openFolder;
    std::string m_templateFolder;

    std::unique_ptr<ScanRun> m_run;
    long long m_scanNumber = 0;
    bool m_paused = false;
    std::optional<ItemKind> m_firstCategory;
    std::array<bool, allItemKinds.size() + 1> m_ready {}; // by category code: its step has ended
    std::set<ItemKind> m_deletedOnly;                     // categories marked "D"

    QString m_layoutWaitText; // "LblWaitDesc" as the layout has it

    std::unique_ptr<CategoryTree> m_tree;
    ListLayoutFile m_layouts;
    std::unique_ptr<ItemListFiller> m_list;
    CPreviewVrtWnd* m_preview = nullptr;
};

} // namespace lumidex::app
