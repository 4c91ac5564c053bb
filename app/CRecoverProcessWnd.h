// The recover window: one recover run over the ticked items of a scan, written below the folder
// the user chose (the folders keep their English names in every language; the window's texts
// follow the language). It shows the item being written with its percent, the running counts, and on
// demand the details list (failures red on top, successes below); it asks before it stops a
// running run and holds the run while it asks; "Open Folder" opens the destination at any time.
//
// The run reports on its worker thread. The window never lets it touch a widget: the reports
// collect in a mailbox that the GUI thread empties in batches, so that a run of tens of
// thousands of items neither floods the event queue nor lays the details list out per row.
#pragma once

#include "app/CPopUpWnd.h"
#include "export/RecoverRun.h"

#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace lumidex::app {

// The language's words for the status column: a success, and a file the backup lacks.
struct StatusWords
{
    QString success;
    QString notInBackup;
    // The language's words for the file errors a recover meets most, by error code; others keep
    // the system's text.
    std::map<std::int32_t, QString> errors;
};

class CRecoverProcessWnd : public CPopUpWnd
{
public:
    static constexpr const char* sectionName = "RecoverProcessWnd";

    // Opens a folder (as a file URL) in the desktop's file manager; tests give their own.
    using FolderOpener = std::function<void(const QString& url)>;

    // The item map is copied now: hold the scan's statistics lock around the construction.
    // `results` and `source` must outlive the window. The run starts when the window is first
    // shown and its templates have loaded.
    CRecoverProcessWnd(const LanguageSettings& texts, const CStatisticsObj& statistics,
                       const ScanResults& results, IPhoneRecoveryParse& source, RecoverSetup setup,
                       FolderOpener openFolder);
    // Cancels a running run and waits for its worker before anything of the window goes.
    ~CRecoverProcessWnd() override;

    const RecoverRun& run() const { return *m_run; }
    bool detailsShown() const { return m_detailsShown; }
    // The run has ended and the window shows it (Finish in place of Cancel).
    bool endShown() const { return m_endShown; }

protected:
    void initialise() override;
    void clicked(const toolkit::Notification& notification) override;
    // The close button, Cancel and Escape: after the end the window closes; during the run it
    // asks first, and an OK cancels the run and closes the window once the worker has ended.
    void cancel() override;
    // A close from outside during the run goes through the same question.
    bool queryClose(int result) override;

private:
    // What the worker reported since the GUI thread last looked; guarded by `lock`.
    struct Mailbox
    {
        std::mutex lock;
        std::optional<std::pair<std::int32_t, std::string>> progress; // the latest percent and path
        std::vector<RecoverRow> failures;                             // in the order they came
        std::vector<RecoverRow> successes;
        bool finished = false;
        bool wakeQueued = false; // a wake-up is on its way to the GUI thread
    };

    RecoverEvents makeEvents();
    // Worker thread: wakes the GUI thread unless a wake-up is on its way already.
    void wake(std::unique_lock<std::mutex>& held);
    // GUI thread: shows what the mailbox holds; at the end the title says the recovery has
    // finished.
    void showReports();
    // The status of a file that was written, in the window's language.
    StatusWords statusWords() const;
    // At the end: the run's own rows, where the end changed what the list was sent.
    void showFinalRows();
    void showCounts();
    void toggleDetails();
    void openFolder();

    std::string m_recoverRoot;
    FolderOpener m_openFolder;
    Mailbox m_mailbox;
    QTimer m_showTimer; // gathers the reports of a short while into one batch
    bool m_started = false;
    bool m_endShown = false;
    bool m_asking = false;
    bool m_cancelling = false;
    bool m_detailsShown = false;
    std::size_t m_successesShown = 0;
    std::unique_ptr<RecoverRun> m_run; // last: it goes (and joins its worker) first
};

} // namespace lumidex::app
