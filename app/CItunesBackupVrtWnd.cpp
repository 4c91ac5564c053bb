// The backup list page: its rows, the scan button and another folder.
#include "app/CItunesBackupVrtWnd.h"

#include "app/BackupPassword.h"
#include "app/CMessageBox.h"
#include "app/CScanVrtWnd.h"
#include "app/LanguageSettings.h"
#include "app/MainMessages.h"
#include "app/SectionTexts.h"
#include "platform/ResultCodes.h"
#include "store/BackupReader.h"
#include "toolkit/ListUI.h"
#include "toolkit/ModalTestHook.h"
#include "toolkit/WindowImplBase.h"

namespace lumidex::app {

namespace {

const QString plainBackupImage = QStringLiteral("file='Controls.png' source='0,160,48,186'");
const QString lockedBackupImage = QStringLiteral("file='Controls.png' source='48,160,96,186'");

toolkit::ListRow backupRow(const BackupSummary& summary, std::size_t index)
{
    toolkit::ListRow row;
    row.height = 40;
    row.tag = index;
    row.cells = {
        {QString::fromStdString(summary.displayName), toolkit::CellStyle::Left,
         toolkit::parseImageSpec(summary.encrypted ? lockedBackupImage : plainBackupImage)},
        {QString::fromStdString(summary.lastBackupDate), toolkit::CellStyle::Left, {}},
        {QString::fromStdString(summary.serialNumber), toolkit::CellStyle::Left, {}},
    };
    return row;
}

} // namespace

CItunesBackupVrtWnd::CItunesBackupVrtWnd(toolkit::WindowImplBase& window, const LanguageSettings& texts,
                                         BackupReader& reader, CScanVrtWnd& scanPage)
    : m_window(window)
    , m_texts(texts)
    , m_reader(reader)
    , m_scanPage(scanPage)
{ }

void CItunesBackupVrtWnd::initialise()
{
    applyTexts();
    fillList();
}

void CItunesBackupVrtWnd::applyTexts()
{
    if (toolkit::Control* page = m_window.findControl(QStringLiteral("PageItunesBackup"))) {
        applySectionTexts(*page, m_texts.section(sectionName));
    }
}

void CItunesBackupVrtWnd::fillList()
{
    m_reader.readBackupSummaries(m_summaries);
    if (auto* list = m_window.find<toolkit::ListUI>(QStringLiteral("BackupFileList"))) {
        std::vector<toolkit::ListRow> rows;
        rows.reserve(m_summaries.size());
        for (std::size_t index = 0; index < m_summaries.size(); ++index) {
            rows.push_back(backupRow(m_summaries[index], index));
        }
        list->setRows(std::move(rows));
        if (!m_summaries.empty()) {
            list->selectRow(0);
        }
    }
    setBackupPageEnabled(true);
}

void CItunesBackupVrtWnd::setBackupPageEnabled(bool enabled)
{
    for (const char* name : {"BackupFileList", "BtnSelDir", "MainTabPage"}) {
        if (toolkit::Control* control = m_window.findControl(QString::fromLatin1(name))) {
            control->setEnabled(enabled);
        }
    }
    if (toolkit::Control* scan = m_window.findControl(QStringLiteral("BtnScan"))) {
        scan->setEnabled(enabled && !m_summaries.empty());
    }
}

void CItunesBackupVrtWnd::notify(const toolkit::Notification& notification)
{
    const QString& name = notification.controlName;
    if (notification.type == toolkit::events::click && name == QLatin1String("BtnScan")) {
        scanSelected();
    } else if (notification.type == toolkit::events::listItemDoubleClick &&
               name == QLatin1String("BackupFileList")) {
        // A double click acts as the scan button, and like it only while the button is on.
        if (const toolkit::Control* scan = m_window.findControl(QStringLiteral("BtnScan"));
            scan != nullptr && scan->isEnabled()) {
            scanSelected();
        }
    } else if (notification.type == toolkit::events::click && name == QLatin1String("BtnSelDir")) {
        chooseOtherFolder();
    }
}

void CItunesBackupVrtWnd::scanSelected()
{
    const auto* list = m_window.find<toolkit::ListUI>(QStringLiteral("BackupFileList"));
    if (list == nullptr || list->selectedRow() < 0) {
        return;
    }
    const quintptr index = list->row(list->selectedRow()).tag;
    if (index >= m_summaries.size()) {
        return;
    }
    setBackupPageEnabled(false);
    if (!startScanOf(m_summaries[index])) {
        setBackupPageEnabled(true);
    }
}

void CItunesBackupVrtWnd::chooseOtherFolder()
{
    const QString title = QString::fromStdString(m_texts.message("MSG0304"));
    for (;;) {
        const std::optional<QString> folder = toolkit::chooseFolder(&m_window, title);
        if (!folder) {
            return;
        }
        BackupSummary summary;
        if (m_reader.readBackupSummary(summary, folder->toStdString()) == result::Success) {
            setBackupPageEnabled(false);
            if (!startScanOf(summary)) {
                setBackupPageEnabled(true);
            }
            return;
        }
        const int again = showMessageBox(m_texts, MessageBoxKind::Question, &m_window,
                                         QString::fromStdString(m_texts.message("MSG0404")),
                                         QString::fromStdString(m_texts.message("MSG0303")), 550, 200);
        if (again != messageBoxOk) {
            return;
        }
    }
}

bool CItunesBackupVrtWnd::startScanOf(const BackupSummary& summary)
{
    const std::optional<std::string> password = askBackupPassword(m_texts, &m_window, summary);
    if (!password) {
        return false;
    }
    m_scanPage.setChosenBackup(summary);
    m_scanPage.setNextPassword(*password);
    m_window.postMessage(mainMessages::startScan, 1);
    return true;
}

void CItunesBackupVrtWnd::askAgainAfterWrongPassword()
{
    showMessageBox(m_texts, MessageBoxKind::Information, &m_window,
                   QString::fromStdString(m_texts.message("MSG0403")),
                   QString::fromStdString(m_texts.message("MSG0302")), 550, 180);
    setBackupPageEnabled(false);
    if (!startScanOf(m_scanPage.chosenBackup())) {
        m_scanPage.discardScan();
        setBackupPageEnabled(true);
    }
}

} // namespace lumidex::app
