// The Safari readers. History: one statement, 0 url, 1 the visit count, 2 the last visit time,
// 3 the title. Bookmarks: one statement, 0 id, 1 parent, 2 type, 3 title, 4 url, 5 hidden,
// 6 deleted, with NULL for what the table lacks; the folders are put together from its rows.
#include "records/SafariReader.h"

#include "platform/ResultCodes.h"
#include "records/BackupDatabase.h"
#include "records/CarvedTables.h"
#include "records/ColumnValues.h"
#include "records/DateText.h"
#include "records/StoredValues.h"
#include "records/TableColumns.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace lumidex {

namespace {

// Real bookmark folders nest a few levels; deeper chains are damage or loops.
constexpr int deepestFolder = 64;

// The title of the Reading List's folder.
constexpr std::string_view readingListFolder = "com.apple.ReadingList";
// The top folders' stored titles: Safari shows the bar as "Favorites" and the menu's bookmarks at
// the top of its bookmarks.
constexpr std::string_view favoritesFolder = "BookmarksBar";
// A std::string rather than a string_view, because bookmarkOf keeps pointers to it in the same
// list as pointers to stored folder titles.
const std::string favoritesTitle = "Favorites";
constexpr std::string_view menuFolder = "BookmarksMenu";

// A stop or read limit takes precedence over SqlFailed.
std::int32_t missingTable()
{
    const std::int32_t ended = endedReading();
    return ended != result::Success ? ended : result::SqlFailed;
}

std::string historyStatement(const TableColumns& items, const TableColumns& visits)
{
    // The key ties each visit row to its item; without an id column the rowid is used.
    const std::string key = items.has("id") ? "item.id" : "item.rowid";
    const bool visited = visits.has("history_item") && visits.has("visit_time");
    const std::string ofItem = " FROM history_visits AS visit WHERE visit.history_item = " + key;
    // A stored count is preferred; otherwise the visits of the item are counted, and with neither
    // the column is NULL and later read as 0.
    std::string count = items.has("visit_count") ? "item.visit_count" : "NULL";
    if (count == "NULL" && visits.has("history_item")) {
        count = "(SELECT COUNT(*)" + ofItem + ")";
    }
    const std::string last = visited ? "(SELECT MAX(visit.visit_time)" + ofItem + ")" : "NULL";
    // The title of the latest visit that has a non-empty one.
    const std::string title = visited && visits.has("title")
        ? "(SELECT visit.title" + ofItem + " AND visit.title <> '' ORDER BY visit.visit_time DESC LIMIT 1)"
        : "NULL";
    // Column 3, the last visit time, puts the latest first; SQLite sorts NULL last in descending
    // order, so items with no visit end the list, in key order.
    return "SELECT item.url, " + count + ", " + last + ", " + title +
        " FROM history_items AS item ORDER BY 3 DESC, " + key + ";";
}

// A row without a parent is a root of the tree.
struct BookmarkRow
{
    std::optional<std::int64_t> parent;
    bool folder = false;
    bool hidden = false;
    bool deleted = false;
    std::string title;
    std::string url;
};

struct BookmarkTree
{
    // The map keeps no order, so this list keeps the statement's order.
    std::vector<std::int64_t> order; // the ids in the statement's order
    std::unordered_map<std::int64_t, BookmarkRow> rows;
};

std::string bookmarkStatement(const TableColumns& table)
{
    // Its column order is the one addBookmarkRow reads by index; siblings come together, by
    // order_index and id where the table has them.
    return "SELECT id, " + table.orNull("parent") + ", " + table.orNull("type") + ", title, url, " +
        table.orNull("hidden") + ", " + table.orNull("deleted") + " FROM bookmarks ORDER BY " +
        (table.has("parent") ? "parent, " : "") + (table.has("order_index") ? "order_index, " : "") + "id;";
}

int addBookmarkRow(BookmarkTree& tree, int columnCount, char** values)
{
    // Rows with fewer than seven columns or a NULL id are passed over.
    if (columnCount < 7 || !values[0]) {
        return 0;
    }
    const std::int64_t id = columnInteger64(values[0]);
    BookmarkRow row;
    if (values[1]) {
        row.parent = columnInteger64(values[1]);
    }
    // Type 1 marks a folder.
    row.folder = storedInteger(values[2]) == 1;
    row.title = columnText(values[3]);
    row.url = columnText(values[4]);
    row.hidden = storedInteger(values[5]) != 0;
    row.deleted = storedInteger(values[6]) != 0;
    // On a repeated id the first row is kept and the id is listed only once.
    if (tree.rows.emplace(id, std::move(row)).second) {
        tree.order.push_back(id);
    }
    return 0;
}

// The record of a bookmark: its folders from the top, Reading List and deletion marks.
SafariBookmarkRecord bookmarkOf(const BookmarkTree& tree, const BookmarkRow& row)
{
    SafariBookmarkRecord bookmark;
    bookmark.title = row.title;
    bookmark.url = row.url;
    bool deleted = row.deleted;
    std::vector<const std::string*> folders;
    std::unordered_set<std::int64_t> seen;
    std::optional<std::int64_t> parent = row.parent;
    // Walks up the parents until a root, a depth of 64, or an id seen before (a loop).
    for (int depth = 0; parent && depth < deepestFolder && seen.insert(*parent).second; ++depth) {
        const auto found = tree.rows.find(*parent);
        // A parent that is not in the table ends the path there.
        if (found == tree.rows.end()) {
            break;
        }
        const BookmarkRow& folder = found->second;
        deleted = deleted || folder.deleted;
        // A top folder is one whose parent exists and is itself a root.
        const bool topFolder = folder.parent && tree.rows.find(*folder.parent) != tree.rows.end() &&
            !tree.rows.find(*folder.parent)->second.parent;
        // The Reading List folder marks the bookmark but stays out of the path; roots and the top
        // menu folder are left out too.
        if (folder.title == readingListFolder) {
            bookmark.readingList = true;
        } else if (topFolder && folder.title == favoritesFolder) {
            folders.push_back(&favoritesTitle);
        } else if (folder.parent && !(topFolder && folder.title == menuFolder)) {
            folders.push_back(&folder.title);
        }
        parent = folder.parent;
    }
    // Folders were gathered from the bookmark upward, so they are joined in reverse: "News" inside
    // the top bar folder gives "Favorites/News".
    for (auto title = folders.rbegin(); title != folders.rend(); ++title) {
        bookmark.folderPath += (bookmark.folderPath.empty() ? "" : "/") + **title;
    }
    if (deleted) {
        bookmark.isDeleted = 1;
        bookmark.deletedSource = DeletedSource::Trash;
    }
    return bookmark;
}

} // namespace

std::int32_t readSafariHistory(const std::string& path, std::vector<SafariHistoryRecord>& history)
{
    history.clear();
    BackupDatabase database;
    if (const std::int32_t opened = database.open(path); opened != 0) {
        return opened;
    }
    refreshLocalTimeZone();
    const TableColumns items(database, "history_items");
    // Without a url column there is no history to read.
    if (!items.has("url")) {
        return missingTable();
    }
    const TableColumns visits(database, "history_visits");
    const std::int32_t read = statementResult(
        database.exec(historyStatement(items, visits), [&history](int columnCount, char** values, char**) {
            if (columnCount < 4) {
                return 0;
            }
            SafariHistoryRecord visited;
            visited.url = columnText(values[0]);
            // Rows without an address are passed over.
            if (visited.url.empty()) {
                return 0;
            }
            // NULL and negative counts become 0.
            visited.visitCount = values[1] ? std::max<std::int64_t>(columnInteger64(values[1]), 0) : 0;
            visited.lastVisitText = localDateTextOfAppleSeconds(values[2]);
            visited.title = columnText(values[3]);
            history.push_back(std::move(visited));
            return 0;
        }));
    return read != result::Success ? read : endedReading();
}

// No dates are made here, so the time zone is not refreshed.
std::int32_t readSafariBookmarks(const std::string& path, std::vector<SafariBookmarkRecord>& bookmarks)
{
    bookmarks.clear();
    BackupDatabase database;
    if (const std::int32_t opened = database.open(path); opened != 0) {
        return opened;
    }
    const TableColumns table(database, "bookmarks");
    if (!table.has("id") || !table.has("title") || !table.has("url")) {
        return missingTable();
    }
    BookmarkTree tree;
    const std::int32_t read = statementResult(
        database.exec(bookmarkStatement(table), [&tree](int columnCount, char** values, char**) {
            return addBookmarkRow(tree, columnCount, values);
        }));
    // Records are built only after every row is in, since a bookmark's folders may come later in
    // the statement's order; rows read before a failure are still used.
    for (const std::int64_t id : tree.order) {
        const BookmarkRow& row = tree.rows.at(id);
        // Folders, hidden rows and rows without an address are not bookmarks.
        if (!row.folder && !row.hidden && !row.url.empty()) {
            bookmarks.push_back(bookmarkOf(tree, row));
        }
    }
    // A failed statement's code wins over the scope's state.
    return read != result::Success ? read : endedReading();
}

} // namespace lumidex
