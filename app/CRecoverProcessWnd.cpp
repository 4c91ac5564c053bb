// The recover window over its run.
#include "app/CRecoverProcessWnd.h"

#include "app/CMessageBox.h"
#include "app/LanguageSettings.h"
#include "app/MessageFormat.h"
#include "platform/ResultCodes.h"
#include "toolkit/Control.h"
#include "toolkit/GuiThread.h"
#include "toolkit/ListUI.h"
#include "toolkit/ProgressUI.h"

#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace lumidex::app {

namespace {

// Long enough to gather many reports into one batch, short enough to look live.
constexpr int showInterval = 40; // milliseconds

// The text colour of failed rows in the details list.
const QColor failureText(0xFF, 0x00, 0x00);

// A failure's status is the language's words for a file the backup lacks or for a common file
// error, else the system's text for its error; a success's is the language's word.
toolkit::ListRow detailsRow(const RecoverRow& row, const StatusWords& words)
{
    // row.status is the fallback when no language word applies. For example, a failed EACCES row
    // whose "StatusNoAccess" is empty in the language shows row.status.
    toolkit::ListRow line;
    QString status = QString::fromStdString(row.status);
    if (!row.failed && !words.success.isEmpty()) {
        status = words.success;
    } else if (row.error == result::NotInBackup && !words.notInBackup.isEmpty()) {
        status = words.notInBackup;
    } else if (const auto word = words.errors.find(row.error); row.failed && word != words.errors.end()) {
        status = word->second;
    }
    // Two cells: the path on the left and the status centred.
    line.cells = {toolkit::ListCell {QString::fromStdString(row.path), toolkit::CellStyle::Left, {}},
                  toolkit::ListCell {status, toolkit::CellStyle::Centre, {}}};
    if (row.failed) {
        line.textColor = failureText;
    }
    return line;
}

} // namespace

CRecoverProcessWnd::CRecoverProcessWnd(const LanguageSettings& texts, const CStatisticsObj& statistics,
                                       const ScanResults& results, IPhoneRecoveryParse& source,
                                       RecoverSetup setup, FolderOpener openFolder)
    : CPopUpWnd(texts, QStringLiteral("xml\\RecoverProcessWnd.xml"))
    , m_recoverRoot(setup.recoverRoot)
    , m_openFolder(std::move(openFolder))
    , m_run(std::make_unique<RecoverRun>(statistics, results, source, std::move(setup), makeEvents()))
{
    setObjectName(QStringLiteral("UIRecoverProcessWnd"));
    // A single-shot timer, so reports that arrive within 40 ms are shown together by one
    // showReports call.
    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(showInterval);
    QObject::connect(&m_showTimer, &QTimer::timeout, this, [this] { showReports(); });
}

CRecoverProcessWnd::~CRecoverProcessWnd()
{
    // The worker reports into this window: it ends before any member does.
    m_run.reset();
}

RecoverEvents CRecoverProcessWnd::makeEvents()
{
    RecoverEvents events;
    // Runs on the worker. The counts it is passed are ignored; showCounts reads them from the run.
    // emplace replaces any progress not yet shown, so only the newest percent and path reach the
    // window.
    events.progress = [this](std::int32_t percent, const std::string& path, const RecoverCounts&) {
        std::unique_lock held(m_mailbox.lock);
        m_mailbox.progress.emplace(percent, path);
        wake(held);
    };
    events.rowAdded = [this](const RecoverRow& row, bool onTop) {
        std::unique_lock held(m_mailbox.lock);
        (onTop ? m_mailbox.failures : m_mailbox.successes).push_back(row);
        wake(held);
    };
    events.finished = [this] {
        std::unique_lock held(m_mailbox.lock);
        m_mailbox.finished = true;
        wake(held);
    };
    return events;
}

// Called with the mailbox lock held. At most one GUI call is queued per batch, and the lock is
// released before queuing so the worker is not held up by the queue. showReports clears wakeQueued
// under the lock, so a report that arrives after its swap queues a new wake.
void CRecoverProcessWnd::wake(std::unique_lock<std::mutex>& held)
{
    if (m_mailbox.wakeQueued) {
        return; // the batch on its way takes this report too
    }
    m_mailbox.wakeQueued = true;
    held.unlock();
    toolkit::queueToGuiThread(*this, [this] {
        bool finished = false;
        {
            std::lock_guard lock(m_mailbox.lock);
            finished = m_mailbox.finished;
        }
        // Once finished, the end is shown at once. Otherwise the timer starts if it is not already
        // running, and an early report waits at most 40 ms.
        if (finished) {
            showReports(); // the end is shown at once
        } else if (!m_showTimer.isActive()) {
            m_showTimer.start();
        }
    });
}

void CRecoverProcessWnd::initialise()
{
    applyLanguageSection(sectionName);
    // When the templates fail to load, m_started stays false, so cancel and queryClose close
    // without asking. The box is queued so that it opens over the shown window.
    if (m_run->loadTemplates() != 0) {
        // Nothing is written without every template; the box comes up once the window is.
        toolkit::queueToGuiThread(*this, [this] {
            showMessageBox(texts(), MessageBoxKind::Error, this, std::nullopt,
                           QString::fromStdString(texts().message("MSG1104")), 500, 200);
            requestClose(2);
        });
        return;
    }
    // Set before the run starts, so a close from then on goes through the question.
    m_started = true;
    m_run->start();
}

void CRecoverProcessWnd::showReports()
{
    std::optional<std::pair<std::int32_t, std::string>> progress;
    std::vector<RecoverRow> failures;
    std::vector<RecoverRow> successes;
    bool finished = false;
    {
        std::lock_guard lock(m_mailbox.lock);
        // Swapping empties the mailbox under the lock. The list work below runs without it, so the
        // worker can post the next reports meanwhile.
        progress.swap(m_mailbox.progress);
        failures.swap(m_mailbox.failures);
        successes.swap(m_mailbox.successes);
        finished = m_mailbox.finished;
        m_mailbox.wakeQueued = false;
    }
    // This call has drained the batch, so a pending timeout would only find it empty.
    m_showTimer.stop();
    if (progress) {
        // For example, MSG1101 and 42 give "<MSG1101> 42%"; "%%" prints the percent sign.
        const auto [percent, path] = *progress;
        if (auto* bar = find<toolkit::ProgressUI>(QStringLiteral("Progress"))) {
            bar->setValue(percent);
        }
        if (toolkit::Control* current = findControl(QStringLiteral("current"))) {
            current->setText(QString::fromStdString(path));
        }
        if (toolkit::Control* label = findControl(QStringLiteral("percent"))) {
            label->setText(
                QString::fromStdString(formatMessage("%s %d%%", {texts().message("MSG1101"), percent})));
        }
    }
    if (progress || !failures.empty() || !successes.empty() || finished) {
        // From the run itself: a page that fails at the end turns counted rows into failures.
        showCounts();
    }
    if (auto* list = find<toolkit::ListUI>(QStringLiteral("DetailList"))) {
        const StatusWords words = statusWords();
        std::vector<toolkit::ListRow> top;
        top.reserve(failures.size());
        // Walking backwards puts the newest failure at row 0. A batch [a, b, c] lands as c, b, a,
        // above the failures of earlier batches. Successes are appended at the end in arrival
        // order.
        for (auto row = failures.rbegin(); row != failures.rend(); ++row) {
            top.push_back(detailsRow(*row, words)); // the newest failure first
        }
        list->insertRows(0, std::move(top));
        std::vector<toolkit::ListRow> bottom;
        bottom.reserve(successes.size());
        for (const RecoverRow& row : successes) {
            bottom.push_back(detailsRow(row, words));
        }
        list->insertRows(list->rowCount(), std::move(bottom));
        // This running count is compared with the run's own rows at the end by showFinalRows.
        m_successesShown += successes.size();
    }
    // m_endShown makes the end steps run once, even if a later batch still carries finished.
    if (finished && !m_endShown) {
        m_endShown = true;
        showFinalRows();
        if (toolkit::Control* title = findControl(QStringLiteral("Title"))) {
            const std::string finishedTitle = texts().section(sectionName).text("TitleFinished");
            if (!finishedTitle.empty()) {
                title->setText(QString::fromStdString(finishedTitle));
            }
        }
        if (toolkit::Control* finish = findControl(QStringLiteral("FinishBtn"))) {
            finish->setVisible(true);
        }
        if (toolkit::Control* cancelButton = findControl(QStringLiteral("CancelBtn"))) {
            cancelButton->setVisible(false);
        }
        // The user confirmed a cancel earlier, so the window closes itself with code 2 now that
        // the run has ended.
        if (m_cancelling) {
            requestClose(2);
        }
    }
}

StatusWords CRecoverProcessWnd::statusWords() const
{
    const auto section = texts().section(sectionName);
    // Success and not-in-backup words come first. Only the error keys with a non-empty word enter
    // the map; a missing word keeps row.status.
    StatusWords words {QString::fromStdString(section.text("StatusSuccess")),
                       QString::fromStdString(texts().message("MSG1515")),
                       {}};
    static constexpr std::pair<std::int32_t, const char*> errorKeys[] = {
        {ENOENT, "StatusNotFound"}, {EACCES, "StatusNoAccess"}, {ENOSPC, "StatusNoSpace"},
        {EROFS, "StatusReadOnly"},  {EIO, "StatusInputOutput"}, {ENAMETOOLONG, "StatusNameLong"},
        {EEXIST, "StatusExists"},   {ELOOP, "StatusLink"},      {ENOTDIR, "StatusNotFolder"},
        {EISDIR, "StatusIsFolder"}};
    for (const auto& [error, key] : errorKeys) {
        if (const std::string word = section.text(key); !word.empty()) {
            words.errors.emplace(error, QString::fromStdString(word));
        }
    }
    return words;
}

void CRecoverProcessWnd::showFinalRows()
{
    // A table page that cannot be written at the end turns the success rows of its items into
    // failures; the list then shows the run's own rows in place of those it was sent.
    std::vector<RecoverRow> rows = m_run->rows();
    const auto successes = static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [](const RecoverRow& row) { return !row.failed; }));
    auto* list = find<toolkit::ListUI>(QStringLiteral("DetailList"));
    // The list already matches the run when its success count equals the count sent to the list,
    // so it is not rebuilt.
    if (list == nullptr || successes == m_successesShown) {
        return;
    }
    const StatusWords words = statusWords();
    std::vector<toolkit::ListRow> lines;
    lines.reserve(rows.size());
    for (const RecoverRow& row : rows) {
        lines.push_back(detailsRow(row, words));
    }
    // Replaces every row with the run's rows, in the run's order.
    list->setRows(std::move(lines));
    m_successesShown = successes;
}

void CRecoverProcessWnd::showCounts()
{
    // MSG1102 gets done, total, succeeded and failed. For example, done 10, failed 2 and total 12
    // give 10, 12, 8 and 2.
    const RecoverCounts counts = m_run->counts();
    if (toolkit::Control* label = findControl(QStringLiteral("recovered"))) {
        label->setText(QString::fromStdString(
            formatMessage(texts().message("MSG1102"),
                          {counts.done, counts.total, counts.done - counts.failed, counts.failed})));
    }
}

void CRecoverProcessWnd::clicked(const toolkit::Notification& notification)
{
    const QString& name = notification.controlName;
    if (name == QLatin1String("CancelBtn")) {
        cancel();
    } else if (name == QLatin1String("FinishBtn")) {
        requestClose(1);
    } else if (name == QLatin1String("DetailBtn")) {
        toggleDetails();
    } else if (name == QLatin1String("OpenBtn")) {
        openFolder();
    }
}

void CRecoverProcessWnd::cancel()
{
    // Guards against a second Escape or close while the modal question is open, or after an OK
    // that is waiting for the run's end.
    if (m_asking || m_cancelling) {
        return; // the question is open, or the answer was OK and the window closes at the end
    }
    // Closes without asking when the run never started, its end is already shown, or it has
    // finished.
    if (!m_started || m_endShown || m_run->isFinished()) {
        requestClose(2);
        return;
    }
    m_asking = true;
    // The worker waits inside its next report until the answer.
    m_run->holdReports();
    hide();
    const int answer = showMessageBox(texts(), MessageBoxKind::Question, this, std::nullopt,
                                      QString::fromStdString(texts().message("MSG1103")), 550, 200);
    show();
    m_asking = false;
    if (answer != messageBoxOk) {
        m_run->releaseReports();
        return;
    }
    // The worker drains the remaining items quickly now; its end closes the window, so the GUI
    // thread never waits for it.
    m_cancelling = true;
    m_run->cancel();
    if (toolkit::Control* cancelButton = findControl(QStringLiteral("CancelBtn"))) {
        cancelButton->setEnabled(false);
    }
    // The end may have been shown by a batch handled while the box was open. That showReports saw
    // no cancel, so the window closes here instead.
    if (m_endShown) {
        requestClose(2);
    }
}

bool CRecoverProcessWnd::queryClose(int)
{
    // While the run goes on, a close is turned into the cancel question and refused. A confirmed
    // cancel closes the window later, when the run ends.
    if (m_started && !m_run->isFinished()) {
        cancel();
        return false;
    }
    return true;
}

void CRecoverProcessWnd::toggleDetails()
{
    auto* list = find<toolkit::ListUI>(QStringLiteral("DetailList"));
    if (list == nullptr) {
        return;
    }
    // Showing the list grows the window by 150 by 300; hiding it returns to the minimum size. It
    // is then centred on the parent's top-level window, or with null when there is no parent.
    m_detailsShown = !m_detailsShown;
    if (m_detailsShown) {
        resize(width() + 150, height() + 300);
    } else {
        resize(minimumSize());
    }
    list->setVisible(m_detailsShown);
    centreOn(parentWidget() != nullptr ? parentWidget()->window() : nullptr);
}

void CRecoverProcessWnd::openFolder()
{
    if (m_openFolder) {
        m_openFolder(QUrl::fromLocalFile(QString::fromStdString(m_recoverRoot)).toString(QUrl::FullyEncoded));
    }
}

} // namespace lumidex::app
