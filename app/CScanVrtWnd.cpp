// The scan page: the run of a scan, its progress, its categories and their lists.
#include "app/CScanVrtWnd.h"

#include "app/CMessageBox.h"
#include "app/CPreviewVrtWnd.h"
#include "app/CPrintWnd.h"
#include "app/CRecoverProcessWnd.h"
#include "app/CategoryTree.h"
#include "app/ItemListFiller.h"
#include "app/LanguageSettings.h"
#include "app/ListWords.h"
#include "app/MainMessages.h"
#include "app/MessageFormat.h"
#include "app/SectionTexts.h"
#include "app/TextSection.h"
#include "device/DeviceSession.h"
#include "platform/Paths.h"
#include "platform/ProgramPaths.h"
#include "platform/ResultCodes.h"
#include "store/BackupReader.h"
#include "store/DeviceRecovery.h"
#include "store/LocalBackupRecovery.h"
#include "store/ScanRun.h"
#include "store/SizeText.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/CButtonGifUI.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/GuiThread.h"
#include "toolkit/ListUI.h"
#include "toolkit/ModalTestHook.h"
#include "toolkit/ProgressUI.h"
#include "toolkit/SplitterUI.h"
#include "toolkit/TreeUI.h"
#include "toolkit/WindowImplBase.h"

#include <algorithm>

namespace lumidex::app {

namespace {

QString message(const LanguageSettings& texts, std::string_view key)
{
    return QString::fromStdString(texts.message(key));
}

// Looks the control up by name and does nothing when the layout has no such control, so a layout
// without some label or button does not break the page; the two helpers below work the same way.
void setText(toolkit::WindowImplBase& window, const char* control, const QString& text)
{
    if (toolkit::Control* found = window.findControl(QString::fromLatin1(control))) {
        found->setText(text);
    }
}

void setVisible(toolkit::WindowImplBase& window, const char* control, bool visible)
{
    if (toolkit::Control* found = window.findControl(QString::fromLatin1(control))) {
        found->setVisible(visible);
    }
}

void setEnabled(toolkit::WindowImplBase& window, const char* control, bool enabled)
{
    if (toolkit::Control* found = window.findControl(QString::fromLatin1(control))) {
        found->setEnabled(enabled);
    }
}

// The categories whose lists a scan step fills.
std::vector<ItemKind> categoriesOf(ScanStep step)
{
    // Maps a finished scan step to the categories whose lists it fills; AppFiles, for example,
    // readies both AppPhotos and AppVideos. A step the switch does not name gets an empty list, so
    // stepFinished marks nothing ready for it.
    switch (step) {
    case ScanStep::CameraRollAndPhotoStream:
        return {ItemKind::CameraRoll, ItemKind::PhotoStream};
    case ScanStep::Messages:
        return {ItemKind::Messages};
    case ScanStep::MessageAttachments:
        return {ItemKind::MessagesAttachments};
    case ScanStep::Contacts:
        return {ItemKind::Contacts};
    case ScanStep::CallHistory:
        return {ItemKind::CallHistory};
    case ScanStep::Notes:
        return {ItemKind::Notes};
    case ScanStep::AppFiles:
        return {ItemKind::AppPhotos, ItemKind::AppVideos};
    case ScanStep::WhatsAppChats:
        return {ItemKind::WhatsApp};
    case ScanStep::WhatsAppAttachments:
        return {ItemKind::WhatsAppAttachments};
    case ScanStep::Voicemail:
        return {ItemKind::Voicemail};
    case ScanStep::Reminders:
        return {ItemKind::Reminders};
    case ScanStep::Calendar:
        return {ItemKind::Calendar};
    case ScanStep::VoiceMemos:
        return {ItemKind::VoiceMemos};
    case ScanStep::Safari:
        return {ItemKind::SafariBookmark};
    case ScanStep::AppDocuments:
        return {ItemKind::AppDocument};
    }
    return {};
}

} // namespace

// The backup source and the device disconnect are held as function objects, so startScan and
// scanEnded call them rather than the concrete calls; the default source is a local-backup
// recovery attached to the page's reader.
CScanVrtWnd::CScanVrtWnd(toolkit::WindowImplBase& window, const LanguageSettings& texts, BackupReader& reader)
    : m_window(window)
    , m_texts(texts)
    , m_reader(reader)
    , m_makeSource([](BackupReader& backups) -> std::unique_ptr<IPhoneRecoveryParse> {
        auto source = std::make_unique<CLocalBuckupRecovery>();
        source->attach(&backups);
        return source;
    })
    , m_disconnectDevice([] { disconnectDevice(deviceSession()); })
    , m_templateFolder(platform::programDataFolder() + "template")
    , m_layouts(texts.settingsFolder())
{ }

CScanVrtWnd::~CScanVrtWnd()
{
    // Ends the run and joins its worker before any member the worker's queued changes would use is
    // destroyed.
    shutDown();
}

void CScanVrtWnd::initialise()
{
    // The tree and list wrappers exist only when the layout has those controls; startScan refuses
    // to run without both, and most handlers check them before use.
    if (auto* tree = m_window.find<toolkit::TreeUI>(QStringLiteral("NodeTree"))) {
        m_tree = std::make_unique<CategoryTree>(*tree, m_texts.section(sectionName));
    }
    if (auto* list = m_window.find<toolkit::ListUI>(QStringLiteral("DataList"))) {
        m_list = std::make_unique<ItemListFiller>(*list, m_layouts);
    }
    const std::optional<int> previewWidth = m_layouts.previewWidth();
    auto* splitter = m_window.find<toolkit::SplitterUI>(QStringLiteral("SwitchLayout"));
    // The saved preview width is restored only when a width was saved and the splitter exists.
    if (previewWidth && splitter != nullptr) {
        splitter->restoreTargetWidth(*previewWidth);
    }
    // The layout's own wait text is kept before applyTexts can overwrite it, so showWaitText can
    // fall back to it when the language file has none.
    if (toolkit::Control* waiting = m_window.findControl(QStringLiteral("LblWaitDesc"))) {
        m_layoutWaitText = waiting->text();
    }
    applyTexts();
}

// Re-applies every text that depends on the language: the plain section texts first, then each
// computed label (statistics, filter, unread databases, empty list, scan end) is rebuilt from
// current state in the new language.
void CScanVrtWnd::applyTexts()
{
    const TextSection texts = m_texts.section(sectionName);
    if (toolkit::Control* page = m_window.findControl(QStringLiteral("PageScan"))) {
        // The statistics line is a format filled with counts, not a text to show as it stands.
        applySectionTexts(*page, texts, {"LblStatistics"});
    }
    if (m_tree) {
        m_tree->setNames(texts);
    }
    if (m_list) {
        // The list gets the scan results only while a run exists; before any scan it is given
        // null.
        m_list->setTexts(texts, listWordsOf(m_texts), m_run ? &m_run->results() : nullptr);
    }
    // The pause button shows the paused text while the user has paused and the running text
    // otherwise, matching what pauseOrResume sets.
    setText(m_window, "BtnScanPause", message(m_texts, m_paused ? "MSG0506" : "MSG0507"));
    showWaitText();
    applyScanTexts();
    updateStatistics();
    showFilterState();
    showUnreadCategories();
    showEmptyListNote();
    showScanEnd();
    previewTextAgain();
}

void CScanVrtWnd::previewTextAgain()
{
    // A record shown as text (a note, call, contact, event...) shows its headings in the new
    // language; a picture or a player is left as it is.
    const std::optional<ItemKind> kind = listedCategory();
    auto* list = m_window.find<toolkit::ListUI>(QStringLiteral("DataList"));
    const bool textual = kind && showsTextOnly(*kind);
    // A negative selected row means nothing is selected, so there is nothing to preview again.
    if (textual && list != nullptr && list->selectedRow() >= 0) {
        rowSelected(list->selectedRow());
    }
}

void CScanVrtWnd::showWaitText()
{
    // While paused the pause message replaces the wait text, whatever the language file says.
    if (m_paused) {
        setText(m_window, "LblWaitDesc", message(m_texts, "MSG0521"));
        return;
    }
    // Without a text in the language file the layout's own stays.
    const std::string waiting = m_texts.section(sectionName).text("LblWaitDesc");
    // An empty text from the section means the language file lacks it, and the text captured from
    // the layout in initialise is shown.
    setText(m_window, "LblWaitDesc", waiting.empty() ? m_layoutWaitText : QString::fromStdString(waiting));
}

void CScanVrtWnd::applyScanTexts()
{
    // Any scan kind other than Device gets the backup texts, image and animation.
    const bool device = m_kind == ScanKind::Device;
    setText(m_window, "LblScanType", message(m_texts, device ? "MSG0503" : "MSG0501"));
    if (toolkit::Control* remark = m_window.findControl(QStringLiteral("LblRemark"))) {
        remark->setText(message(m_texts, device ? "MSG0504" : "MSG0502"));
        remark->setBkImage(
            device ? QStringLiteral("file='Controls.png' source='0,505,55,560' dest='0,0,55,55'")
                   : QStringLiteral("file='Controls.png' source='56,505,111,560' dest='0,0,55,55'"));
    }
    if (auto* animation = m_window.find<toolkit::CButtonGifUI>(QStringLiteral("BtnGifScanning"))) {
        animation->setGif(device ? QStringLiteral("DeviceScanning.gif")
                                 : QStringLiteral("iTunesScanning.gif"));
    }
}

void CScanVrtWnd::updateStatistics()
{
    // Before any counters exist both sizes read "0 MB" and both counts 0.
    std::string line = formatMessage(m_texts.message("MSG0514"), {"0 MB", 0, "0 MB", 0});
    if (m_run) {
        const char decimalMark = decimalMarkOf(m_texts);
        line = m_run->withStatistics([this, decimalMark](const CStatisticsObj& statistics) {
            const CountNode& root = statistics.root();
            // The ticked count is the root's ticked count less its tickedFiltered count, read
            // inside withStatistics so every value comes from one consistent view; for example 120
            // ticked with 20 tickedFiltered shows 100.
            return formatMessage(m_texts.message("MSG0514"),
                                 {sizeText(static_cast<std::int64_t>(statistics.tickedBytes()), decimalMark),
                                  root.ticked - root.tickedFiltered,
                                  sizeText(static_cast<std::int64_t>(statistics.totalBytes()), decimalMark),
                                  root.items});
        });
    }
    // Messages the phone deleted, and how many of them were found again: the person should know
    // what is gone.
    const std::int64_t recovered = m_run ? m_run->recoveredDeletedMessages() : 0;
    // Deleted is unrecovered plus recovered: 5 and 3 append the two-number message with 8 and 3; 5
    // and 0 append the one-number message with 5; 0 and 0 append nothing.
    const std::int64_t deleted = (m_run ? m_run->unrecoveredDeletedMessages() : 0) + recovered;
    if (deleted > 0 && recovered == 0) {
        line += "; " + formatMessage(m_texts.message("MSG0518"), {deleted});
    } else if (deleted > 0) {
        line += "; " + formatMessage(m_texts.message("MSG0520"), {deleted, recovered});
    }
    setText(m_window, "LblStatistics", QString::fromStdString(line));
}

void CScanVrtWnd::updateRecoverButton()
{
    bool enabled = false;
    // Recover stays disabled while a scan runs unpaused; once it has finished or the user paused
    // it, the statistics decide.
    if (m_run && (m_run->isFinished() || m_paused)) {
        enabled = m_run->withStatistics(
            [](const CStatisticsObj& statistics) { return statistics.recoverEnabled(); });
    }
    setEnabled(m_window, "BtnRecovery", enabled);
}

bool CScanVrtWnd::isScanning() const
{
    return m_run && !m_run->isFinished();
}

std::optional<ItemKind> CScanVrtWnd::listedCategory() const
{
    return m_list ? m_list->kind() : std::nullopt;
}

// Queues the change to the GUI thread together with the scan number it was made for; when it runs,
// a change from an older scan is dropped because startScan has moved m_scanNumber on. Events from
// scan 3 arriving after scan 4 began do nothing.
void CScanVrtWnd::onGuiThread(long long number, std::function<void()> change)
{
    toolkit::queueToGuiThread(m_window, [this, number, change = std::move(change)] {
        if (number == m_scanNumber) {
            change();
        }
    });
}

void CScanVrtWnd::startScan(ScanKind kind)
{
    // A second scan cannot start while one runs, and none starts before initialise found the tree
    // and the list.
    if (isScanning() || !m_tree || !m_list) {
        return;
    }
    // The old run is ended (its worker joined) before the number moves on, so no worker of the
    // previous scan is still reporting when the new one begins.
    m_run.reset();
    ++m_scanNumber;
    m_kind = kind;
    m_paused = false;
    std::unique_ptr<IPhoneRecoveryParse> source;
    if (kind == ScanKind::Device) {
        m_scannedName = deviceSession().deviceName;
        auto device = std::make_unique<CDeviceRecovery>(deviceSession());
        device->attach(&m_reader);
        source = std::move(device);
    } else {
        m_scannedName = m_chosenBackup.displayName;
        // The reader is pointed at the chosen backup before the source is made from it.
        m_reader.setCurrentBackup(m_chosenBackup);
        source = m_makeSource(m_reader);
    }

    setText(m_window, "BtnScanPause", message(m_texts, "MSG0507"));
    showWaitText();
    applyScanTexts();
    // reset runs after the texts are set, and redraws the derived labels from the now-empty state.
    reset();
    setVisible(m_window, "iPhoneInfoLayout", false);
    setVisible(m_window, "DataListLayout", true);
    setAnimations(true);
    setVisible(m_window, "ScanToolBar", true);
    // The two toolbars swap: the scan toolbar shows during the run and the recover toolbar only
    // after scanEnded.
    setVisible(m_window, "ReocveryToolBar", false);
    // The list's toolbar keeps its room during the scan, so that the list does not move when the
    // scan ends; its filter and print wait for the end.
    setVisible(m_window, "DataListToolBar", true);
    setEnabled(m_window, "FilterToolBar", false);
    setEnabled(m_window, "BtnHome", false);
    setEnabled(m_window, "BtnRecovery", false);

    // Every event handler captures this scan's number; it travels with the posted main-window
    // messages as well as with the queued GUI changes.
    const long long number = m_scanNumber;
    ScanEvents events;
    // When the device information page is shown, the info layout replaces the list layout until a
    // category is selected.
    events.pageShown = [this, number] {
        m_window.postMessage(mainMessages::scanState, mainMessages::showScanPage, number);
        onGuiThread(number, [this] {
            setVisible(m_window, "iPhoneInfoLayout", true);
            setVisible(m_window, "DataListLayout", false);
        });
    };
    events.progressShown = [this, number](std::int32_t percent) {
        onGuiThread(number, [this, percent] {
            if (auto* bar = m_window.find<toolkit::ProgressUI>(QStringLiteral("ProgressScan"))) {
                bar->setValue(percent);
            }
            setText(m_window, "LblPercent", QStringLiteral("%1%").arg(percent));
        });
    };
    events.opened = [this, number] { m_window.postMessage(mainMessages::refreshCounts, 0, number); };
    // The filled kinds are copied into the queued change because the worker's vector may not live
    // until the GUI thread runs it.
    events.stepFinished = [this, number](ScanStep step, const std::vector<ItemKind>& filled) {
        onGuiThread(number, [this, step, filled] { stepFinished(step, filled); });
    };
    events.wrongPassword = [this, number] {
        m_window.postMessage(mainMessages::scanState, mainMessages::wrongPassword, number);
    };
    events.failed = [this, number](std::int32_t) {
        m_window.postMessage(mainMessages::scanState, mainMessages::prepareFailed, number);
    };
    events.finished = [this, number](std::int32_t) {
        m_window.postMessage(mainMessages::scanEnded, 0, number);
    };
    // The run takes the source, the password and the events, and only starts its work in start,
    // after m_run holds it.
    m_run = std::make_unique<ScanRun>(std::move(source), m_password, std::move(events));
    m_run->start();
}

// Clears every per-scan state: the first category, the ready flags, the deleted-only filters,
// list, tree, progress and preview, then redraws each label derived from them.
void CScanVrtWnd::reset()
{
    m_firstCategory.reset();
    // m_ready is indexed by ItemKind cast to a size, one flag per category.
    m_ready.fill(false);
    m_deletedOnly.clear();
    if (m_list) {
        m_list->clear();
    }
    if (m_tree) {
        m_tree->reset();
    }
    if (auto* bar = m_window.find<toolkit::ProgressUI>(QStringLiteral("ProgressScan"))) {
        bar->setValue(0);
    }
    setText(m_window, "LblPercent", QStringLiteral("0%"));
    setVisible(m_window, "BtnBackAppDir", false);
    setVisible(m_window, "BtnGifLoading", true);
    if (m_preview != nullptr) {
        m_preview->clear();
    }
    showFilterState();
    showUnreadCategories();
    showEmptyListNote();
    showScanEnd();
    updateStatistics();
}

void CScanVrtWnd::setAnimations(bool playing)
{
    for (const char* name : {"BtnGifScanning", "BtnGifLoading"}) {
        if (auto* animation = m_window.find<toolkit::CButtonGifUI>(QString::fromLatin1(name))) {
            playing ? animation->play() : animation->stop();
        }
    }
}

// A step's categories are marked ready even when it filled none of them, so an empty category can
// still be selected and shows an empty list.
void CScanVrtWnd::stepFinished(ScanStep step, const std::vector<ItemKind>& filled)
{
    for (const ItemKind kind : categoriesOf(step)) {
        m_ready[static_cast<std::size_t>(kind)] = true;
    }
    for (const ItemKind kind : filled) {
        // The first filled category is remembered only while no tree node is selected and none is
        // remembered yet; if the first step fills CameraRoll, later steps leave it as it is.
        if (m_tree->tree().selectedNode() == nullptr && !m_firstCategory) {
            m_firstCategory = kind;
        }
        m_tree->setAvailable(kind, true);
    }
    updateStatistics();
    refreshCounts();
    // Once a category has been found, the page selects it so a list shows without a click.
    if (m_firstCategory) {
        selectFirstCategory();
    }
}

void CScanVrtWnd::refreshCounts()
{
    if (!m_run || !m_tree) {
        return;
    }
    // Each category's count comes from its counters; a category without a counter node shows 0.
    m_run->withStatistics([this](const CStatisticsObj& statistics) {
        for (const ItemKind kind : allItemKinds) {
            const CountNode* counters = statistics.categoryNode(kind);
            m_tree->setCount(kind, counters != nullptr ? counters->items : 0);
        }
    });
}

void CScanVrtWnd::selectFirstCategory()
{
    // Nothing is selected over a node the user has already chosen.
    if (m_tree && m_firstCategory && m_tree->tree().selectedNode() == nullptr) {
        m_tree->tree().selectNode(m_tree->node(*m_firstCategory));
    }
}

void CScanVrtWnd::scanEnded()
{
    // The connection of a device scan ends with it; the device watch connects again.
    m_disconnectDevice();
    setVisible(m_window, "ScanToolBar", false);
    setVisible(m_window, "ReocveryToolBar", true);
    setVisible(m_window, "DataListToolBar", true);
    setEnabled(m_window, "FilterToolBar", true);
    setAnimations(false);
    // Nothing loads any more: the tips lose their spinner.
    setVisible(m_window, "BtnGifLoading", false);
    setEnabled(m_window, "BtnHome", true);
    // The recover button is re-evaluated now that the run has finished.
    updateRecoverButton();
    updateStatistics();
    showUnreadCategories();
    showScanEnd();
}

void CScanVrtWnd::showScanEnd()
{
    // A scan that ended without any items says why the page stays without a list.
    const bool nothingFound = m_run && m_run->isFinished() && !m_firstCategory;
    if (nothingFound) {
        setText(m_window, "LblScanEnd",
                message(m_texts, m_run->result() == result::Stopped ? "MSG0523" : "MSG0524"));
    }
    setVisible(m_window, "LblScanEnd", nothingFound);
}

void CScanVrtWnd::showEmptyListNote()
{
    const std::optional<ItemKind> kind = listedCategory();
    auto* list = m_window.find<toolkit::ListUI>(QStringLiteral("DataList"));
    // The note needs a listed category that has a deleted mark and the deleted-only filter on for
    // it; any other case hides it.
    bool empty = kind && list != nullptr && hasDeletedMark(*kind) && m_deletedOnly.count(*kind) != 0;
    // The loop ends at the first visible row; with zero rows it does not run and the note shows.
    for (int row = 0; empty && row < list->rowCount(); ++row) {
        empty = list->row(row).hidden;
    }
    if (empty) {
        setText(m_window, "LblListEmpty", message(m_texts, "MSG0525"));
    }
    setVisible(m_window, "LblListEmpty", empty);
}

void CScanVrtWnd::showUnreadCategories()
{
    // The databases that were there but could not be read (whole or at all) are named with their
    // category, so that a damaged backup is not taken for an empty one.
    QStringList unread;
    // Unread databases are listed only after the run has finished.
    if (m_run && m_run->isFinished()) {
        for (const DatabaseReading& reading : m_run->unreadDatabases()) {
            // Without a tree the category's internal kind name stands in for its translated name.
            const QString category = m_tree
                ? m_tree->categoryName(reading.kind)
                : QString::fromUtf8(itemKindName(reading.kind).data(),
                                    static_cast<qsizetype>(itemKindName(reading.kind).size()));
            unread.push_back(QStringLiteral("%1 (%2)").arg(category, QString::fromStdString(reading.file)));
        }
    }
    if (toolkit::Control* label = m_window.findControl(QStringLiteral("LblUnread"))) {
        // The label always gets the formatted text, but it is visible only when at least one
        // database is listed.
        label->setText(QString::fromStdString(
            formatMessage(m_texts.message("MSG0517"), {unread.join(QStringLiteral(", ")).toStdString()})));
        label->setVisible(!unread.isEmpty());
    }
}

// Returns 1 when the page may close (nothing running and nothing found, or the user answered OK)
// and 2 when the user declined.
int CScanVrtWnd::confirmClose()
{
    const bool running = isScanning();
    if (!running && !m_firstCategory) {
        return 1;
    }
    const bool userPaused = m_paused;
    // The run is paused only if the user had not paused it, so declining restores exactly the
    // earlier state; a user's pause stays in place.
    if (running && !userPaused) {
        m_run->pause();
        setAnimations(false);
    }
    const int answer = showMessageBox(m_texts, MessageBoxKind::Question, &m_window, std::nullopt,
                                      message(m_texts, "MSG0511"), 550, 200);
    if (answer == messageBoxOk) {
        if (running) {
            // On OK the run is stopped and the GUI thread blocks until the worker has ended, so
            // nothing of it outlives the close.
            m_run->stop();
            m_run->waitUntilFinished();
        }
        return 1;
    }
    if (running && !userPaused) {
        m_run->resume();
        setAnimations(true);
    }
    return 2;
}

void CScanVrtWnd::shutDown()
{
    // The run's end stops its worker and joins it; nothing it queued runs after this page.
    m_run.reset();
    if (m_list) {
        m_list->rememberView();
    }
}

void CScanVrtWnd::discardScan()
{
    // After the run has ended the page is cleared and the first tab shown.
    shutDown();
    reset();
    setAnimations(false);
    if (auto* pages = m_window.find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))) {
        pages->selectItem(0);
    }
}

void CScanVrtWnd::notify(const toolkit::Notification& notification)
{
    const QString& type = notification.type;
    const QString& name = notification.controlName;
    if (type == toolkit::events::splitterMoved && name == QLatin1String("SwitchLayout")) {
        // The splitter reports its new width in wParam, which is saved as the preview width.
        m_layouts.setPreviewWidth(static_cast<int>(notification.wParam));
    } else if (type == toolkit::events::click) {
        if (name == QLatin1String("BtnScanPause")) {
            pauseOrResume();
        } else if (name == QLatin1String("BtnScanStop")) {
            stopScan();
        } else if (name == QLatin1String("BtnHome")) {
            goHome();
        } else if (name == QLatin1String("BtnRecovery")) {
            recover();
        } else if (name == QLatin1String("BtnBackAppDir")) {
            backToApplications();
        } else if (name == QLatin1String("BtnPrint")) {
            print();
        }
    } else if (type == toolkit::events::itemSelect && name == QLatin1String("NodeTree")) {
        categorySelected(static_cast<const toolkit::TreeNode*>(notification.item));
    } else if (type == toolkit::events::checkBoxSelectChanged && name == QLatin1String("NodeTree")) {
        // For tree checkboxes and list checks, wParam or lParam carries the new state as nonzero
        // for ticked.
        categoryTicked(static_cast<const toolkit::TreeNode*>(notification.item), notification.wParam != 0);
    } else if (type == toolkit::events::listCheckClick && name == QLatin1String("DataList")) {
        rowTicked(static_cast<int>(notification.wParam), notification.lParam != 0);
    } else if (type == toolkit::events::itemSelect && name == QLatin1String("DataList")) {
        rowSelected(static_cast<int>(notification.wParam));
    } else if (type == toolkit::events::selectChanged && name == QLatin1String("OptOnOffPreview")) {
        setVisible(m_window, "PreviewLayout", notification.wParam != 0);
    } else if (type == toolkit::events::listItemDoubleClick && name == QLatin1String("DataList")) {
        openApplication(static_cast<int>(notification.wParam));
    } else if (type == toolkit::events::selectChanged && name == QLatin1String("OptOnOffFilter")) {
        filterChanged(notification.wParam != 0);
    }
}

void CScanVrtWnd::pauseOrResume()
{
    // Has no effect once the scan has finished.
    if (!isScanning()) {
        return;
    }
    m_paused = !m_paused;
    if (m_paused) {
        m_run->pause();
        setText(m_window, "BtnScanPause", message(m_texts, "MSG0506"));
        setAnimations(false);
    } else {
        m_run->resume();
        setText(m_window, "BtnScanPause", message(m_texts, "MSG0507"));
        setAnimations(true);
    }
    showWaitText();
    // Pausing can enable recovery and resuming disables it again, so the button is re-evaluated.
    updateRecoverButton();
}

void CScanVrtWnd::stopScan()
{
    if (!isScanning()) {
        return;
    }
    const bool userPaused = m_paused;
    // As in confirmClose, the run is paused for the question only when the user had not paused it.
    if (!userPaused) {
        m_run->pause();
        setAnimations(false);
    }
    // Before any step has ended (a device is still being backed up, a backup still opened)
    // nothing has been found, and the question does not promise items.
    const bool nothingYet = std::find(m_ready.begin(), m_ready.end(), true) == m_ready.end();
    const int answer = showMessageBox(m_texts, MessageBoxKind::Question, &m_window, std::nullopt,
                                      message(m_texts, nothingYet ? "MSG0522" : "MSG0508"), 550, 200);
    if (answer == messageBoxOk) {
        // A stopped run is no longer paused, so the pause state, its button text and the wait text
        // return to running before the stop.
        if (m_paused) {
            m_paused = false;
            setText(m_window, "BtnScanPause", message(m_texts, "MSG0507"));
            showWaitText();
        }
        m_run->stop();
        // Blocks until the worker has ended; the end itself reaches the page through the posted
        // scanEnded message.
        m_run->waitUntilFinished();
    } else if (!userPaused) {
        m_run->resume();
        setAnimations(true);
    }
    updateRecoverButton();
}

void CScanVrtWnd::goHome()
{
    // Going home mid-scan is ignored; the scan must be stopped first.
    if (isScanning()) {
        return;
    }
    // The question is asked only when the scan found something that would be lost.
    if (m_firstCategory) {
        const int answer = showMessageBox(m_texts, MessageBoxKind::Question, &m_window, std::nullopt,
                                          message(m_texts, "MSG0510"), 550, 200);
        if (answer != messageBoxOk) {
            return;
        }
    }
    m_run.reset();
    reset();
    if (auto* pages = m_window.find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))) {
        pages->selectItem(0);
    }
}

void CScanVrtWnd::recover()
{
    const std::optional<toolkit::FolderChoice> folder =
        toolkit::chooseFolderWithOption(&m_window, message(m_texts, "MSG0509"), message(m_texts, "MSG0519"));
    // Nothing happens when the folder dialog is cancelled or no scan exists.
    if (!folder || !m_run) {
        return;
    }
    // The same setup as lumidex-cli's, so that both write the same tree.
    RecoverSetup setup;
    setup.recoverRoot = folder->folder.toStdString();
    setup.heifToJpeg = folder->optionChecked;
    setup.templateFolder = m_templateFolder;
    setup.deviceName = m_scannedName;
    // The window is built inside withStatistics because its constructor copies the item map and
    // needs the statistics lock held; setup is captured by reference and moved into it.
    std::unique_ptr<CRecoverProcessWnd> window = m_run->withStatistics([&](const CStatisticsObj& statistics) {
        return std::make_unique<CRecoverProcessWnd>(m_texts, statistics, m_run->results(), m_run->source(),
                                                    std::move(setup), m_openFolder);
    });
    window->create(&m_window, 550, 250);
    // Shown modally; the window's destructor cancels and joins a run still going when it closes.
    window->showModal();
}

void CScanVrtWnd::print()
{
    if (!m_run || !m_tree) {
        return;
    }
    CPrintWnd::Setup setup;
    // The folder the program's files are read from, as the language files are.
    setup.dataFolder = m_texts.dataFolder();
    setup.workFolder = m_reader.workFolder();
    setup.playerFolder = platform::helperProgramFolder();
    const std::optional<ItemKind> kind = m_tree->kindOf(m_tree->tree().selectedNode());
    // A print choice is made only for a selected category whose step has ended; otherwise
    // setup.choice keeps its default.
    if (kind && m_ready[static_cast<std::size_t>(*kind)]) {
        const bool deletedOnly = m_deletedOnly.count(*kind) != 0;
        setup.choice = m_run->withStatistics(
            [&](const CStatisticsObj& statistics) { return printChoiceOf(statistics, *kind, deletedOnly); });
    }
    CPrintWnd window(m_texts, m_run->results(), std::move(setup));
    window.create(&m_window, 800, 600);
    window.showModal();
}

void CScanVrtWnd::categorySelected(const toolkit::TreeNode* node)
{
    const std::optional<ItemKind> kind = m_tree ? m_tree->kindOf(node) : std::nullopt;
    // Nodes that are not categories, and categories whose step has not ended, are ignored.
    if (!kind || !m_run || !m_ready[static_cast<std::size_t>(*kind)]) {
        return;
    }
    setVisible(m_window, "iPhoneInfoLayout", false);
    setVisible(m_window, "DataListLayout", true);
    setVisible(m_window, "BtnBackAppDir", false);
    // Nothing of the category before stays in the pane.
    if (m_preview != nullptr) {
        m_preview->emptyPane();
    }
    const bool deletedOnly = m_deletedOnly.count(*kind) != 0;
    // The list is refilled under the statistics lock with the category's current deleted-only
    // filter.
    m_run->withStatistics([&](const CStatisticsObj& statistics) {
        m_list->showCategory(*kind, m_run->results(), statistics, deletedOnly);
    });
    showFilterState();
    showEmptyListNote();
}

void CScanVrtWnd::syncCategoryCheck(ItemKind kind)
{
    // The tree box takes the tri-state of the category's counters; a category without counters
    // shows unchecked.
    const toolkit::CheckState state = m_run->withStatistics([kind](const CStatisticsObj& statistics) {
        const CountNode* counters = statistics.categoryNode(kind);
        return counters != nullptr ? checkStateOf(*counters) : toolkit::CheckState::Unchecked;
    });
    m_tree->setCheck(kind, state);
}

void CScanVrtWnd::categoryTicked(const toolkit::TreeNode* node, bool ticked)
{
    const std::optional<ItemKind> kind = m_tree ? m_tree->kindOf(node) : std::nullopt;
    if (!kind || !m_run || !m_ready[static_cast<std::size_t>(*kind)]) {
        return;
    }
    // The whole category is ticked in the statistics; the list's boxes are refreshed only if this
    // category is listed.
    m_run->withStatistics([&](CStatisticsObj& statistics) {
        if (const std::optional<std::size_t> entry = statistics.findCategory(*kind)) {
            statistics.setTicked(*entry, ticked);
        }
        if (m_list->kind() == kind) {
            m_list->refreshChecks(statistics);
        }
    });
    // The tree box, the statistics line and the recover button then follow the new ticks.
    syncCategoryCheck(*kind);
    updateStatistics();
    updateRecoverButton();
}

void CScanVrtWnd::rowTicked(int row, bool ticked)
{
    const std::optional<ItemKind> kind = m_list ? m_list->kind() : std::nullopt;
    if (!kind || !m_run) {
        return;
    }
    m_run->withStatistics([&](CStatisticsObj& statistics) {
        // A row that maps to no statistics entry changes nothing, but the checks are still
        // refreshed so the clicked box shows the stored state again.
        if (const std::optional<std::size_t> entry = m_list->entryOfRow(row, statistics)) {
            statistics.setTicked(*entry, ticked);
        }
        // An application's box shows how many of its files are ticked, not the click.
        m_list->refreshChecks(statistics);
    });
    syncCategoryCheck(*kind);
    updateStatistics();
    updateRecoverButton();
}

void CScanVrtWnd::rowSelected(int row)
{
    auto* list = m_window.find<toolkit::ListUI>(QStringLiteral("DataList"));
    const std::optional<ItemKind> kind = m_list ? m_list->kind() : std::nullopt;
    // Rows outside the list, no preview pane, or no listed category end here.
    if (!kind || !m_run || m_preview == nullptr || list == nullptr || row < 0 || row >= list->rowCount()) {
        return;
    }
    // An application's row lists its files; it has no preview of its own.
    if (m_list->showingApplications()) {
        m_preview->emptyPane();
        return;
    }
    // The pane's mode is chosen from the category; the second argument is true only when its pane
    // mode is TextBox.
    m_preview->setMode(true, paneModeOf(*kind) == PaneMode::TextBox);
    m_preview->preview(*kind, m_run->results(), list->row(row).tag);
}

void CScanVrtWnd::openApplication(int row)
{
    if (!m_run || !m_list || !m_list->showingApplications()) {
        return;
    }
    // Only in the applications view: the double-clicked row's files replace the list, and the back
    // button shows only when showAppFiles reports it did.
    const bool opened = m_run->withStatistics([&](const CStatisticsObj& statistics) {
        return m_list->showAppFiles(row, m_run->results(), statistics);
    });
    setVisible(m_window, "BtnBackAppDir", opened);
}

void CScanVrtWnd::backToApplications()
{
    if (m_tree != nullptr) {
        // Selecting the current node again relists the category and hides the back button.
        categorySelected(m_tree->tree().selectedNode());
    }
}

void CScanVrtWnd::filterChanged(bool deletedOnly)
{
    const std::optional<ItemKind> kind = listedCategory();
    // Without a listed category or a run, only the switch is set back to the stored state.
    if (!kind || !m_run) {
        showFilterState();
        return;
    }
    // The filter is recorded per category even when it has no deleted mark; only categories with
    // one change their statistics and list.
    if (deletedOnly) {
        m_deletedOnly.insert(*kind);
    } else {
        m_deletedOnly.erase(*kind);
    }
    if (hasDeletedMark(*kind)) {
        m_run->withStatistics([&](CStatisticsObj& statistics) {
            statistics.setDeletedOnly(*kind, deletedOnly);
            m_list->showDeletedOnly(deletedOnly, m_run->results(), statistics);
        });
    }
    showFilterState();
    showEmptyListNote();
    updateStatistics();
    updateRecoverButton();
}

void CScanVrtWnd::showFilterState()
{
    const std::optional<ItemKind> kind = listedCategory();
    const bool deletedOnly = kind && m_deletedOnly.count(*kind) != 0;
    if (auto* option = m_window.find<toolkit::OptionUI>(QStringLiteral("OptOnOffFilter"))) {
        // The switch follows the stored filter of the listed category, which is off when none is
        // listed.
        option->setSelected(deletedOnly, false);
        const std::string text = m_texts.section(sectionName).text(deletedOnly ? "SwitchOn" : "SwitchOff");
        // Without a section text the switch falls back to plain ON or OFF.
        option->setText(text.empty() ? QString::fromLatin1(deletedOnly ? "ON" : "OFF")
                                     : QString::fromStdString(text));
    }
    std::uint32_t filtered = 0;
    if (deletedOnly && m_run) {
        filtered = m_run->withStatistics([&](const CStatisticsObj& statistics) {
            const CountNode* counters = statistics.categoryNode(*kind);
            // The count comes from the category's filtered counter, 0 when it has no counters; the
            // label shows only while the filter is on.
            return counters != nullptr ? counters->filtered : 0U;
        });
    }
    if (toolkit::Control* label = m_window.findControl(QStringLiteral("LblFilterCount"))) {
        if (deletedOnly) {
            label->setText(QString::fromStdString(formatMessage(m_texts.message("MSG0515"), {filtered})));
        }
        label->setVisible(deletedOnly);
    }
}

} // namespace lumidex::app
