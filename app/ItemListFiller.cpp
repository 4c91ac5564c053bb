// Filling the item list.
#include "app/ItemListFiller.h"

#include "app/CategoryTree.h"
#include "app/ItemListRows.h"
#include "store/StatisticsObj.h"
#include "toolkit/ListHeaderUI.h"
#include "toolkit/ListUI.h"

#include <QFontMetrics>

#include <algorithm>

namespace lumidex::app {

namespace {

const std::vector<AppFileItem>& appFilesOf(ItemKind kind, const ScanResults& results)
{
    return kind == ItemKind::AppVideos ? results.appVideos : results.appPhotos;
}

// What a column title needs beside its text: the padding on both sides and the mark of the
// sorted column.
constexpr int titleRoom = 30;

int titleWidth(const toolkit::ListHeaderItemUI& column, const QString& title)
{
    return QFontMetrics(column.font()).horizontalAdvance(title) + titleRoom;
}

template <typename Item, typename MakeRow>
std::vector<toolkit::ListRow> rowsOf(const std::vector<Item>& items, MakeRow makeRow)
{
    std::vector<toolkit::ListRow> rows;
    rows.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        rows.push_back(makeRow(items[index]));
        rows.back().tag = index;
    }
    return rows;
}

// Attachment files with the message each belongs to; `owners` may be shorter than `files` (a
// list made without them), and the files past its end have none.
template <typename Item>
std::vector<toolkit::ListRow> attachmentRows(const std::vector<Item>& files,
                                             const std::vector<AttachmentOwner>& owners)
{
    std::vector<toolkit::ListRow> rows;
    rows.reserve(files.size());
    for (std::size_t index = 0; index < files.size(); ++index) {
        rows.push_back(attachmentRow(files[index].name, files[index].size,
                                     index < owners.size() ? &owners[index] : nullptr));
        rows.back().tag = index;
    }
    return rows;
}

} // namespace

std::vector<std::string> applicationsOf(const std::vector<AppFileItem>& files)
{
    std::vector<std::string> apps;
    for (const AppFileItem& file : files) {
        apps.push_back(file.appName);
    }
    std::sort(apps.begin(), apps.end());
    apps.erase(std::unique(apps.begin(), apps.end()), apps.end());
    return apps;
}

ItemListFiller::ItemListFiller(toolkit::ListUI& list, ListLayoutFile& layouts)
    : m_list(list)
    , m_layouts(layouts)
{
    m_list.setSortable(true);
    m_list.setColumnsResizable(true);
}

void ItemListFiller::rememberView()
{
    if (!m_kind) {
        return;
    }
    ListView view;
    for (int index = 0; index < 6; ++index) {
        if (const toolkit::ListHeaderItemUI* column = m_list.column(index + 1)) {
            view.widths[static_cast<std::size_t>(index)] = column->hints().width;
        }
    }
    view.sortColumn = m_list.sortColumn();
    view.sortOrder = m_list.sortOrder();
    m_layouts.setView(*m_kind, m_appFiles.has_value(), view);
}

void ItemListFiller::showRows(std::vector<toolkit::ListRow> rows)
{
    m_list.setRows(std::move(rows));
    const std::optional<ListView> view = m_layouts.view(*m_kind, m_appFiles.has_value());
    if (view && view->sortColumn >= 0 && view->sortColumn < m_list.columnCount()) {
        m_list.sortByColumn(view->sortColumn, view->sortOrder);
    }
}

bool ItemListFiller::showingApplications() const
{
    return m_kind && listLayoutOf(*m_kind, false) == ListLayout::Apps && !m_appFiles;
}

QString ItemListFiller::titleOf(const ListColumn& column) const
{
    const std::string text = m_texts.text(column.key);
    return text.empty() ? QString::fromUtf8(column.title) : QString::fromStdString(text);
}

void ItemListFiller::setTexts(TextSection texts, ListWords words, const ScanResults* results)
{
    m_texts = std::move(texts);
    m_words = std::move(words);
    if (!m_kind) {
        return;
    }
    if (results != nullptr) {
        relabelRows(*results);
    }
    const ColumnSet& columns = columnsOf(listLayoutOf(*m_kind, m_appFiles.has_value()));
    for (int index = 0; index < 6; ++index) {
        if (toolkit::ListHeaderItemUI* column = m_list.column(index + 1)) {
            column->setText(titleOf(columns[static_cast<std::size_t>(index)]));
        }
    }
}

void ItemListFiller::setColumns(bool filesOfOneApp)
{
    const ColumnSet& columns = columnsOf(listLayoutOf(*m_kind, filesOfOneApp));
    const std::optional<ListView> view = m_layouts.view(*m_kind, filesOfOneApp);
    for (int index = 0; index < 6; ++index) {
        if (toolkit::ListHeaderItemUI* column = m_list.column(index + 1)) {
            const ListColumn& wanted = columns[static_cast<std::size_t>(index)];
            // A date is never cut: the rows' font may be wider than the one the widths were made
            // for. A width the user chose stands; a column the kept view had hidden or left to
            // take the rest (no width there) takes its own.
            int width = wanted.dates
                ? std::max(wanted.width, m_list.cellWidthFor(QStringLiteral("0000-00-00 00:00:00")))
                : wanted.width;
            // Nor is a title (a language's may be longer than the layout's), in the title's own
            // font, with room for the padding and the sort mark.
            if (width > 0) {
                width = std::max(width, titleWidth(*column, titleOf(wanted)));
            }
            if (view && view->widths[static_cast<std::size_t>(index)] > 0) {
                width = view->widths[static_cast<std::size_t>(index)];
            }
            column->setColumn(titleOf(wanted), width, wanted.visible);
        }
    }
}

void ItemListFiller::relabelRows(const ScanResults& results)
{
    // Only the calls, the applications, unnamed contacts and the owner's chats put words of their
    // own into cells.
    for (int index = 0; index < m_list.rowCount(); ++index) {
        const quintptr tag = m_list.row(index).tag;
        if (*m_kind == ItemKind::CallHistory && tag < results.calls.size()) {
            const toolkit::ListRow row = callRow(results.calls[tag], m_words);
            for (const int column : {4, 5, 6}) {
                m_list.setCellText(index, column, row.cells[static_cast<std::size_t>(column)].text);
            }
        } else if (*m_kind == ItemKind::Messages && tag < results.messages.size()) {
            m_list.setCellText(index, 2, messageRow(results.messages[tag], m_words).cells[2].text);
        } else if (*m_kind == ItemKind::Contacts && tag < results.contacts.size()) {
            m_list.setCellText(index, 1, contactRow(results.contacts[tag], m_words).cells[1].text);
        } else if (*m_kind == ItemKind::WhatsApp && tag < results.whatsAppConversations.size()) {
            m_list.setCellText(index, 2,
                               whatsAppRow(results.whatsAppConversations[tag], m_words).cells[2].text);
        } else if (showingApplications() && tag < m_apps.size()) {
            m_list.setCellText(index, 2, appRow(m_apps[tag], m_words).cells[2].text);
        }
    }
}

std::vector<toolkit::ListRow> ItemListFiller::categoryRows(ItemKind kind, const ScanResults& results) const
{
    switch (kind) {
    case ItemKind::CameraRoll:
        return rowsOf(results.cameraRoll, cameraRollRow);
    case ItemKind::PhotoStream:
        return rowsOf(results.photoStream, photoRow);
    case ItemKind::AppPhotos:
    case ItemKind::AppVideos:
        return rowsOf(m_apps, [this](const std::string& app) { return appRow(app, m_words); });
    case ItemKind::Messages:
        return rowsOf(results.messages,
                      [this](const MessageRecord& latest) { return messageRow(latest, m_words); });
    case ItemKind::MessagesAttachments:
        return attachmentRows(results.messageAttachments, results.messageAttachmentOwners);
    case ItemKind::Contacts:
        return rowsOf(results.contacts,
                      [this](const ContactRecord& contact) { return contactRow(contact, m_words); });
    case ItemKind::CallHistory:
        return rowsOf(results.calls, [this](const CallRecord& call) { return callRow(call, m_words); });
    case ItemKind::Notes:
        return rowsOf(results.notes, noteRow);
    case ItemKind::WhatsApp:
        return rowsOf(results.whatsAppConversations,
                      [this](const WhatsAppMessage& latest) { return whatsAppRow(latest, m_words); });
    case ItemKind::WhatsAppAttachments:
        return attachmentRows(results.whatsAppAttachments, results.whatsAppAttachmentOwners);
    case ItemKind::Voicemail:
    case ItemKind::Reminders:
    case ItemKind::Calendar:
    case ItemKind::VoiceMemos:
    case ItemKind::SafariBookmark:
    case ItemKind::AppDocument:
        return {}; // not listed yet
    }
    return {};
}

void ItemListFiller::showCategory(ItemKind kind, const ScanResults& results, const CStatisticsObj& statistics,
                                  bool deletedOnly)
{
    rememberView();
    m_kind = kind;
    m_appFiles.reset();
    m_apps.clear();
    if (listLayoutOf(kind, false) == ListLayout::Apps) {
        m_apps = applicationsOf(appFilesOf(kind, results));
    }
    setColumns(false);
    std::vector<toolkit::ListRow> rows = categoryRows(kind, results);
    const bool filtering = deletedOnly && hasDeletedMark(kind);
    for (toolkit::ListRow& row : rows) {
        row.check = checkOfRow(row, statistics);
        if (filtering) {
            const std::optional<std::size_t> entry =
                statistics.findItem(kind, static_cast<std::uint32_t>(row.tag));
            row.hidden = !entry || statistics.entries()[*entry].extra == 0;
        }
    }
    showRows(std::move(rows));
}

bool ItemListFiller::showAppFiles(int appRow, const ScanResults& results, const CStatisticsObj& statistics)
{
    if (!showingApplications() || appRow < 0 || appRow >= m_list.rowCount()) {
        return false;
    }
    const std::size_t app = m_list.row(appRow).tag;
    if (app >= m_apps.size()) {
        return false;
    }
    rememberView();
    m_appFiles = app;
    setColumns(true);
    const std::vector<AppFileItem>& files = appFilesOf(*m_kind, results);
    std::vector<toolkit::ListRow> rows;
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (files[index].appName == m_apps[app]) {
            rows.push_back(appFileRow(files[index], *m_kind));
            rows.back().tag = index;
            rows.back().check = checkOfRow(rows.back(), statistics);
        }
    }
    showRows(std::move(rows));
    return true;
}

void ItemListFiller::clear()
{
    rememberView();
    m_kind.reset();
    m_apps.clear();
    m_appFiles.reset();
    m_list.removeAll();
}

std::optional<std::size_t> ItemListFiller::entryOfRow(int row, const CStatisticsObj& statistics) const
{
    if (!m_kind || row < 0 || row >= m_list.rowCount()) {
        return std::nullopt;
    }
    const quintptr tag = m_list.row(row).tag;
    if (showingApplications()) {
        return tag < m_apps.size() ? statistics.findGroup(*m_kind, m_apps[tag]) : std::nullopt;
    }
    return statistics.findItem(*m_kind, static_cast<std::uint32_t>(tag));
}

toolkit::CheckState ItemListFiller::checkOfRow(const toolkit::ListRow& row,
                                               const CStatisticsObj& statistics) const
{
    if (showingApplications()) {
        const CountNode* app =
            row.tag < m_apps.size() ? statistics.groupNode(*m_kind, m_apps[row.tag]) : nullptr;
        return app != nullptr ? checkStateOf(*app) : toolkit::CheckState::Unchecked;
    }
    const std::optional<std::size_t> entry =
        statistics.findItem(*m_kind, static_cast<std::uint32_t>(row.tag));
    return entry && statistics.entries()[*entry].ticked ? toolkit::CheckState::Checked
                                                        : toolkit::CheckState::Unchecked;
}

void ItemListFiller::refreshChecks(const CStatisticsObj& statistics)
{
    if (!m_kind) {
        return;
    }
    for (int index = 0; index < m_list.rowCount(); ++index) {
        const toolkit::CheckState state = checkOfRow(m_list.row(index), statistics);
        if (state != m_list.row(index).check) {
            m_list.setRowCheck(index, state);
        }
    }
}

} // namespace lumidex::app
