// Filling the item list.
#include "app/ItemListFiller.h"

#include "app/CategoryTree.h"
#include "app/ItemListRows.h"
#include "store/ScanRun.h"
#include "store/StatisticsObj.h"
#include "toolkit/ListHeaderUI.h"
#include "toolkit/ListUI.h"

#include <QFontMetrics>

#include <algorithm>

namespace lumidex::app {

namespace {

// Picks the file vector of an app category. Any kind other than AppVideos or AppDocument,
// AppPhotos included, falls through to the photos.
const std::vector<AppFileItem>& appFilesOf(ItemKind kind, const ScanResults& results)
{
    return kind == ItemKind::AppVideos  ? results.appVideos
        : kind == ItemKind::AppDocument ? results.appDocuments
                                        : results.appPhotos;
}

// Safari's groups as the item map knows them; their rows show the language's words.
constexpr std::size_t bookmarksGroup = 0;
// These indices serve both as the tags of Safari's two group rows and as positions in
// safariGroups; part() and relabelRows compare an open group or a row's tag against them.
constexpr std::size_t historyGroup = 1;
// The names under which the item map keeps Safari's group counters. showCategory copies them into
// m_groups, so entryOfRow and checkOfRow find Safari's groups by name just as they find
// applications.
const std::vector<std::string> safariGroups = {std::string(safariBookmarksGroup),
                                               std::string(safariHistoryGroup)};

// What a column title needs beside its text: the padding on both sides and the mark of the
// sorted column.
constexpr int titleRoom = 30;

// The room a title needs in its header's own font. For example, a title 70 pixels wide asks for
// 100 pixels.
int titleWidth(const toolkit::ListHeaderItemUI& column, const QString& title)
{
    return QFontMetrics(column.font()).horizontalAdvance(title) + titleRoom;
}

// Each row's tag is firstTag plus its index, so a tag leads back to its record. Safari's history
// passes the bookmark count: with 5 bookmarks, history item 0 gets tag 5.
template <typename Item, typename MakeRow>
std::vector<toolkit::ListRow> rowsOf(const std::vector<Item>& items, MakeRow makeRow,
                                     std::size_t firstTag = 0)
{
    std::vector<toolkit::ListRow> rows;
    rows.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        rows.push_back(makeRow(items[index]));
        rows.back().tag = firstTag + index;
    }
    return rows;
}

// Attachment files with the message each belongs to; `owners` may be shorter than `files` (a
// list made without them), and the files past its end have none.
template <typename Item>
std::vector<toolkit::ListRow> attachmentRows(const std::vector<Item>& files,
                                             const std::vector<AttachmentOwner>& owners,
                                             const ListWords& words)
{
    std::vector<toolkit::ListRow> rows;
    rows.reserve(files.size());
    for (std::size_t index = 0; index < files.size(); ++index) {
        // A missing owner is passed as nullptr, so the row is made without a message.
        rows.push_back(attachmentRow(files[index].name, files[index].size,
                                     index < owners.size() ? &owners[index] : nullptr, words));
        rows.back().tag = index;
    }
    return rows;
}

template <typename Item>
const Item* itemAt(const std::vector<Item>& items, std::size_t index)
{
    // A tag past the end, for instance from results other than the listed ones, gives nullptr and
    // so no row.
    return index < items.size() ? &items[index] : nullptr;
}

} // namespace

// Sorting first lets std::unique drop every repeat, since it only removes neighbours. For example,
// {"B","A","B"} becomes {"A","B"}. A name's position here is its group's tag.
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

// Only references to the list and the layout file are kept, so both must outlive the filler. Every
// later call works on the rows and columns of this one list.
ItemListFiller::ItemListFiller(toolkit::ListUI& list, ListLayoutFile& layouts)
    : m_list(list)
    , m_layouts(layouts)
{
    m_list.setSortable(true);
    m_list.setColumnsResizable(true);
}

// Chooses the layout a view is kept under. With no open group it is Category, which covers an
// application list too. An open group is AppFiles for an app category, and for Safari it is
// History when the group is 1 and Bookmarks otherwise.
ListPart ItemListFiller::part() const
{
    if (!m_openGroup) {
        return ListPart::Category;
    }
    if (m_kind != ItemKind::SafariBookmark) {
        return ListPart::AppFiles;
    }
    return *m_openGroup == historyGroup ? ListPart::History : ListPart::Bookmarks;
}

// Does nothing until a category is listed. List columns 1 to 6 fill widths 0 to 5, and a missing
// column leaves its width as ListView has it. The view is stored under the current part(), so
// callers must call this before changing m_kind or m_openGroup.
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
    m_layouts.setView(*m_kind, part(), view);
}

// m_kind must be set. The kept sort is applied after the rows are in place. A negative sort
// column, or one beyond the column count, leaves the rows in the order they were built.
void ItemListFiller::showRows(std::vector<toolkit::ListRow> rows)
{
    m_list.setRows(std::move(rows));
    const std::optional<ListView> view = m_layouts.view(*m_kind, part());
    if (view && view->sortColumn >= 0 && view->sortColumn < m_list.columnCount()) {
        m_list.sortByColumn(view->sortColumn, view->sortOrder);
    }
}

bool ItemListFiller::showingApplications() const
{
    // True only for a category with groups while none of them is open.
    return m_kind && listsGroups(*m_kind) && !m_openGroup;
}

QString ItemListFiller::titleOf(const ListColumn& column) const
{
    // An empty text from the language section falls back to the layout's own title.
    const std::string text = m_texts.text(column.key);
    return text.empty() ? QString::fromUtf8(column.title) : QString::fromStdString(text);
}

// The texts and words are stored even while no category is listed, so the next showCategory uses
// them. Only titles change here; widths and sort stay as the user left them.
void ItemListFiller::setTexts(TextSection texts, ListWords words, const ScanResults* results)
{
    m_texts = std::move(texts);
    m_words = std::move(words);
    if (!m_kind) {
        return;
    }
    // Rows are relabelled before the titles change. A null `results` skips the relabelling.
    if (results != nullptr) {
        relabelRows(*results);
    }
    const ColumnSet& columns = columnsOf(listLayoutOf(*m_kind, part()));
    for (int index = 0; index < 6; ++index) {
        if (toolkit::ListHeaderItemUI* column = m_list.column(index + 1)) {
            column->setText(titleOf(columns[static_cast<std::size_t>(index)]));
        }
    }
}

void ItemListFiller::setColumns()
{
    // Requires m_kind. Callers set m_openGroup first, so part() picks the layout of the list about
    // to be shown.
    const ColumnSet& columns = columnsOf(listLayoutOf(*m_kind, part()));
    const std::optional<ListView> view = m_layouts.view(*m_kind, part());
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
            // A kept width above zero overrides both minimums, even when it is narrower than the
            // title. For example, a date column with a layout width of 100 whose date text needs
            // 130 takes 130 unless the kept view says otherwise. A width of 0 skips the title
            // check and stays 0.
            if (view && view->widths[static_cast<std::size_t>(index)] > 0) {
                width = view->widths[static_cast<std::size_t>(index)];
            }
            column->setColumn(titleOf(wanted), width, wanted.visible);
        }
    }
}

std::optional<toolkit::ListRow> ItemListFiller::itemRow(quintptr tag, const ScanResults& results) const
{
    // Returned for a tag outside its vector and for kinds whose cells hold no words of the
    // language.
    const std::optional<toolkit::ListRow> none;
    switch (*m_kind) {
    case ItemKind::CallHistory:
        if (const CallRecord* call = itemAt(results.calls, tag)) {
            return callRow(*call, m_words);
        }
        return none;
    case ItemKind::Messages:
        if (const MessageRecord* latest = itemAt(results.messages, tag)) {
            return messageRow(*latest, m_words);
        }
        return none;
    case ItemKind::Contacts:
        if (const ContactRecord* contact = itemAt(results.contacts, tag)) {
            return contactRow(*contact, m_words);
        }
        return none;
    case ItemKind::WhatsApp:
        if (const WhatsAppMessage* latest = itemAt(results.whatsAppConversations, tag)) {
            return whatsAppRow(*latest, m_words);
        }
        return none;
    case ItemKind::Voicemail:
        if (const VoicemailRecord* voicemail = itemAt(results.voicemails, tag)) {
            return voicemailRow(*voicemail, m_words);
        }
        return none;
    case ItemKind::VoiceMemos:
        if (const VoiceMemoRecord* memo = itemAt(results.voiceMemos, tag)) {
            return voiceMemoRow(*memo, m_words);
        }
        return none;
    case ItemKind::Reminders:
        if (const ReminderRecord* reminder = itemAt(results.reminders, tag)) {
            return reminderRow(*reminder, m_words);
        }
        return none;
    case ItemKind::SafariBookmark:
        if (const SafariBookmarkRecord* bookmark = itemAt(results.safariBookmarks, tag)) {
            return bookmarkRow(*bookmark, m_words);
        }
        return none;
    // Files: their sizes are written with the language's decimal mark.
    case ItemKind::CameraRoll:
        if (const MediaFileItem* item = itemAt(results.cameraRoll, tag)) {
            return cameraRollRow(*item, m_words);
        }
        return none;
    case ItemKind::PhotoStream:
        if (const MediaFileItem* item = itemAt(results.photoStream, tag)) {
            return photoRow(*item, m_words);
        }
        return none;
    case ItemKind::MessagesAttachments:
        if (const AttachmentItem* item = itemAt(results.messageAttachments, tag)) {
            // The owner vector may be shorter than the files, and itemAt then gives nullptr, as in
            // attachmentRows.
            return attachmentRow(item->name, item->size, itemAt(results.messageAttachmentOwners, tag),
                                 m_words);
        }
        return none;
    case ItemKind::WhatsAppAttachments:
        if (const MediaFileItem* item = itemAt(results.whatsAppAttachments, tag)) {
            return attachmentRow(item->name, item->size, itemAt(results.whatsAppAttachmentOwners, tag),
                                 m_words);
        }
        return none;
    case ItemKind::AppPhotos:
    case ItemKind::AppVideos:
    case ItemKind::AppDocument:
        // The tag is the file's index in the whole file vector of the category, not its place
        // within the application.
        if (const AppFileItem* item = itemAt(appFilesOf(*m_kind, results), tag)) {
            return appFileRow(*item, *m_kind, m_words);
        }
        return none;
    default:
        // The other categories put no words of the language into their cells.
        return none;
    }
}

// There are three cases. Item rows are remade from their records. Application rows are remade from
// their name in m_groups. Safari's group rows have only their name and type text replaced.
void ItemListFiller::relabelRows(const ScanResults& results)
{
    // The rows whose cells hold words of the language (a call's type, a status, yes or no, an
    // application's type, Safari's groups) take them anew; their values stay as they are.
    for (int index = 0; index < m_list.rowCount(); ++index) {
        const quintptr tag = m_list.row(index).tag;
        std::optional<toolkit::ListRow> row;
        if (!showingApplications()) {
            row = itemRow(tag, results);
        } else if (m_kind == ItemKind::SafariBookmark) {
            // The counts stay: only the names and the type are words.
            const QString& shown = m_list.row(index).cells[1].text;
            // Keeps everything from the last "(" on, so the count stays. For example, "History
            // (12)" becomes the new word followed by " (12)".
            const std::string& name = tag == bookmarksGroup ? m_words.bookmarks : m_words.history;
            m_list.setCellText(index, 1,
                               QString::fromStdString(name + ' ') +
                                   shown.mid(shown.lastIndexOf(QLatin1Char('('))));
            m_list.setCellText(index, 2, QString::fromStdString(m_words.folder));
            continue;
        } else if (tag < m_groups.size()) {
            // A tag beyond m_groups leaves row empty, and the row is skipped.
            row = appRow(m_groups[tag], m_words);
        }
        if (!row) {
            continue;
        }
        // Column 0 is left alone, and only cells whose text differs are written to the list.
        for (std::size_t column = 1; column < row->cells.size(); ++column) {
            if (row->cells[column].text != m_list.row(index).cells[column].text) {
                m_list.setCellText(index, static_cast<int>(column), row->cells[column].text);
            }
        }
    }
}

std::vector<toolkit::ListRow> ItemListFiller::categoryRows(ItemKind kind, const ScanResults& results) const
{
    // Every tag is the record's index in its results vector. For the app kinds the rows are the
    // applications and the tag indexes m_groups, so m_groups must be filled first. Notes and
    // Calendar take functions that need no words.
    switch (kind) {
    case ItemKind::CameraRoll:
        return rowsOf(results.cameraRoll,
                      [this](const MediaFileItem& item) { return cameraRollRow(item, m_words); });
    case ItemKind::PhotoStream:
        return rowsOf(results.photoStream,
                      [this](const MediaFileItem& item) { return photoRow(item, m_words); });
    case ItemKind::AppPhotos:
    case ItemKind::AppVideos:
    case ItemKind::AppDocument:
        return rowsOf(m_groups, [this](const std::string& app) { return appRow(app, m_words); });
    case ItemKind::Messages:
        return rowsOf(results.messages,
                      [this](const MessageRecord& latest) { return messageRow(latest, m_words); });
    case ItemKind::MessagesAttachments:
        return attachmentRows(results.messageAttachments, results.messageAttachmentOwners, m_words);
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
        return attachmentRows(results.whatsAppAttachments, results.whatsAppAttachmentOwners, m_words);
    case ItemKind::Voicemail:
        return rowsOf(results.voicemails,
                      [this](const VoicemailRecord& voicemail) { return voicemailRow(voicemail, m_words); });
    case ItemKind::Reminders:
        return rowsOf(results.reminders,
                      [this](const ReminderRecord& reminder) { return reminderRow(reminder, m_words); });
    case ItemKind::Calendar:
        return rowsOf(results.calendarEvents, calendarRow);
    case ItemKind::VoiceMemos:
        return rowsOf(results.voiceMemos,
                      [this](const VoiceMemoRecord& memo) { return voiceMemoRow(memo, m_words); });
    case ItemKind::SafariBookmark:
        // Safari's group rows come from safariGroupRows, which needs the item map for its counts.
        return {}; // its groups, which count what the filter leaves
    }
    return {};
}

bool ItemListFiller::isDeleted(std::size_t item, const CStatisticsObj& statistics) const
{
    // A record with no item-map entry counts as not deleted. A deleted record is one whose entry
    // has a nonzero extra.
    const std::optional<std::size_t> entry = statistics.findItem(*m_kind, static_cast<std::uint32_t>(item));
    return entry && statistics.entries()[*entry].extra != 0;
}

std::vector<toolkit::ListRow> ItemListFiller::safariGroupRows(const CStatisticsObj& statistics) const
{
    std::vector<toolkit::ListRow> rows;
    for (std::size_t group = 0; group < safariGroups.size(); ++group) {
        // What the deleted-only filter leaves of the group.
        const CountNode* counters = statistics.groupNode(*m_kind, safariGroups[group]);
        // The count is the group's items minus those its counter marks filtered, and a group
        // without a counter counts 0. For example, 40 items with 35 filtered shows 5.
        const std::size_t count = counters != nullptr ? counters->items - counters->filtered : 0;
        rows.push_back(
            safariGroupRow(group == bookmarksGroup ? m_words.bookmarks : m_words.history, count, m_words));
        rows.back().tag = group;
        // The group is hidden only while the filter is on and nothing in it remains.
        rows.back().hidden = m_deletedOnly && count == 0;
    }
    return rows;
}

std::vector<toolkit::ListRow> ItemListFiller::groupRows(std::size_t group, const ScanResults& results) const
{
    // Bookmarks are tagged from 0 and history from m_safariBookmarks, so the tags of both groups
    // follow the item map's order.
    if (m_kind == ItemKind::SafariBookmark) {
        return group == bookmarksGroup
            ? rowsOf(results.safariBookmarks,
                     [this](const SafariBookmarkRecord& bookmark) { return bookmarkRow(bookmark, m_words); })
            : rowsOf(results.safariHistory, historyRow, m_safariBookmarks);
    }
    const std::vector<AppFileItem>& files = appFilesOf(*m_kind, results);
    std::vector<toolkit::ListRow> rows;
    for (std::size_t index = 0; index < files.size(); ++index) {
        // For the other kinds `group` must index m_groups. Files are matched by application name,
        // and each keeps its index in the whole vector as its tag.
        if (files[index].appName == m_groups[group]) {
            rows.push_back(appFileRow(files[index], *m_kind, m_words));
            rows.back().tag = index;
        }
    }
    return rows;
}

void ItemListFiller::filterRows(std::vector<toolkit::ListRow>& rows, const CStatisticsObj& statistics) const
{
    // When the filter is off, or the kind has no deleted mark, every row keeps the hidden flag it
    // was built with.
    if (!m_deletedOnly || !hasDeletedMark(*m_kind)) {
        return;
    }
    for (toolkit::ListRow& row : rows) {
        row.hidden = !isDeleted(row.tag, statistics);
    }
}

void ItemListFiller::showCategory(ItemKind kind, const ScanResults& results, const CStatisticsObj& statistics,
                                  bool deletedOnly)
{
    // The old category's view is stored first, while m_kind and part() still name it.
    rememberView();
    m_kind = kind;
    m_openGroup.reset();
    m_groups.clear();
    // The filter only applies to kinds that carry a deleted mark.
    m_deletedOnly = deletedOnly && hasDeletedMark(kind);
    // Stored for groupRows, which starts the history tags after the bookmarks.
    m_safariBookmarks = results.safariBookmarks.size();
    if (kind == ItemKind::SafariBookmark) {
        m_groups = safariGroups;
    } else if (listsGroups(kind)) {
        m_groups = applicationsOf(appFilesOf(kind, results));
    }
    // m_groups and the reset m_openGroup must be in place before this and before the rows are
    // built. Columns, rows and checks all depend on them through part() and showingApplications().
    setColumns();
    std::vector<toolkit::ListRow> rows =
        kind == ItemKind::SafariBookmark ? safariGroupRows(statistics) : categoryRows(kind, results);
    for (toolkit::ListRow& row : rows) {
        row.check = checkOfRow(row, statistics);
    }
    // Group rows are not filtered by record; Safari's groups were already hidden by their counts.
    if (!showingApplications()) {
        filterRows(rows, statistics);
    }
    showRows(std::move(rows));
}

void ItemListFiller::showDeletedOnly(bool deletedOnly, const ScanResults& results,
                                     const CStatisticsObj& statistics)
{
    if (!m_kind) {
        return;
    }
    // With no group open, the whole category is rebuilt, which also stores its view.
    if (!m_openGroup) {
        showCategory(*m_kind, results, statistics, deletedOnly);
        return;
    }
    // With a group open, only its rows are rebuilt. The columns stay, and showRows applies the
    // kept sort again.
    m_deletedOnly = deletedOnly && hasDeletedMark(*m_kind);
    std::vector<toolkit::ListRow> rows = groupRows(*m_openGroup, results);
    for (toolkit::ListRow& row : rows) {
        row.check = checkOfRow(row, statistics);
    }
    filterRows(rows, statistics);
    showRows(std::move(rows));
}

bool ItemListFiller::showAppFiles(int appRow, const ScanResults& results, const CStatisticsObj& statistics)
{
    // The row must exist and the list must be showing groups. A row's tag is its group's index.
    if (!showingApplications() || appRow < 0 || appRow >= m_list.rowCount()) {
        return false;
    }
    const std::size_t group = m_list.row(appRow).tag;
    if (group >= m_groups.size()) {
        return false;
    }
    // The category's view is stored under Category before m_openGroup switches part() to the
    // group's layout.
    rememberView();
    m_openGroup = group;
    setColumns();
    std::vector<toolkit::ListRow> rows = groupRows(group, results);
    for (toolkit::ListRow& row : rows) {
        row.check = checkOfRow(row, statistics);
    }
    filterRows(rows, statistics);
    showRows(std::move(rows));
    return true;
}

void ItemListFiller::clear()
{
    // The view is stored before the state that names it is reset.
    rememberView();
    m_kind.reset();
    m_groups.clear();
    m_openGroup.reset();
    m_list.removeAll();
}

std::optional<std::size_t> ItemListFiller::entryOfRow(int row, const CStatisticsObj& statistics) const
{
    // Returns no entry when no category is listed or the row is out of range.
    if (!m_kind || row < 0 || row >= m_list.rowCount()) {
        return std::nullopt;
    }
    const quintptr tag = m_list.row(row).tag;
    if (showingApplications()) {
        // Group rows are looked up by name, and a tag beyond m_groups gives no entry.
        return tag < m_groups.size() ? statistics.findGroup(*m_kind, m_groups[tag]) : std::nullopt;
    }
    return statistics.findItem(*m_kind, static_cast<std::uint32_t>(tag));
}

toolkit::CheckState ItemListFiller::checkOfRow(const toolkit::ListRow& row,
                                               const CStatisticsObj& statistics) const
{
    // A group's box takes whatever checkStateOf makes of its counters, and a group without
    // counters is unchecked. An item's box is only ever checked or unchecked, from its entry's
    // ticked flag.
    if (showingApplications()) {
        const CountNode* app =
            row.tag < m_groups.size() ? statistics.groupNode(*m_kind, m_groups[row.tag]) : nullptr;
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
    // Rows are compared one by one, and only those whose state differs are written to the list.
    for (int index = 0; index < m_list.rowCount(); ++index) {
        const toolkit::CheckState state = checkOfRow(m_list.row(index), statistics);
        if (state != m_list.row(index).check) {
            m_list.setRowCheck(index, state);
        }
    }
}

} // namespace lumidex::app
