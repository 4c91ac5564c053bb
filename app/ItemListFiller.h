// Fills the scan page's item list "DataList" with the records of one category, in list order:
// sets the six columns, builds every row at once (the list draws only the rows on view), ticks
// each row's box from the item map, and hides the rows that are not deleted while the
// deleted-only filter is on. The app categories list their applications (ascending by name)
// and, after a double click, the files of one application; Safari lists its two groups, the
// bookmarks (with the Reading List) and the history, and after a double click the items of one.
// Safari's items are counted as its bookmarks first, then its history: a history row's tag is
// its index after all bookmarks.
//
// The user may sort the list by a column and set the columns' widths; each category (and the
// files of an application) keeps its own in the layout file, so a category chosen again, also in
// a later run, shows them as it was left.
#pragma once

#include "app/ListLayoutFile.h"
#include "app/ListWords.h"
#include "app/TextSection.h"
#include "store/ItemKind.h"
#include "store/ScanResults.h"
#include "toolkit/ListTypes.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace lumidex {
class CStatisticsObj;
}

namespace lumidex::toolkit {
class ListUI;
}

namespace lumidex::app {

struct ListColumn;

class ItemListFiller
{
public:
    ItemListFiller(toolkit::ListUI& list, ListLayoutFile& layouts);

    // The scan page's section of the language file, whose keys title the columns, and the words
    // of the cells; the columns on view take their new titles at once (another language),
    // keeping their widths and sort, and the rows on view their new words (`results` are the
    // listed ones; none leaves the rows as they are).
    void setTexts(TextSection texts, ListWords words, const ScanResults* results);

    // Lists category `kind` (a category with groups: its groups). With `deletedOnly`, a category
    // with a deleted mark keeps only its deleted records on view, and Safari only the groups that
    // hold one.
    void showCategory(ItemKind kind, const ScanResults& results, const CStatisticsObj& statistics,
                      bool deletedOnly);
    // The deleted-only filter changed for the listed category: the list on view (the groups, or
    // the items of the open group) shows what the filter leaves.
    void showDeletedOnly(bool deletedOnly, const ScanResults& results, const CStatisticsObj& statistics);
    // Lists the items of the group of row `appRow` (an application's files, Safari's bookmarks
    // or history); false when the row is no group.
    bool showAppFiles(int appRow, const ScanResults& results, const CStatisticsObj& statistics);
    void clear();

    std::optional<ItemKind> kind() const { return m_kind; }
    // Whether the rows on view are groups (applications, or Safari's two), which have no preview.
    bool showingApplications() const;
    bool showingAppFiles() const { return m_openGroup.has_value(); }

    // The item-map entry of a row: the record's entry, or a group's entry (an application's,
    // Safari's bookmarks or history).
    std::optional<std::size_t> entryOfRow(int row, const CStatisticsObj& statistics) const;
    // Every row's box from the item map again (after a category was ticked as a whole).
    void refreshChecks(const CStatisticsObj& statistics);

    // Keeps how the user left the list on view (its widths and sort) in the layout file.
    void rememberView();

private:
    ListPart part() const;
    void showRows(std::vector<toolkit::ListRow> rows);
    // The words of the rows on view, anew from their records.
    void relabelRows(const ScanResults& results);
    void setColumns();
    QString titleOf(const ListColumn& column) const;
    std::vector<toolkit::ListRow> categoryRows(ItemKind kind, const ScanResults& results) const;
    std::vector<toolkit::ListRow> groupRows(std::size_t group, const ScanResults& results) const;
    // The row of item `tag` of the list on view, made anew.
    std::optional<toolkit::ListRow> itemRow(quintptr tag, const ScanResults& results) const;
    std::vector<toolkit::ListRow> safariGroupRows(const CStatisticsObj& statistics) const;
    bool isDeleted(std::size_t item, const CStatisticsObj& statistics) const;
    // Hides the rows of items that are not deleted while the filter is on.
    void filterRows(std::vector<toolkit::ListRow>& rows, const CStatisticsObj& statistics) const;
    toolkit::CheckState checkOfRow(const toolkit::ListRow& row, const CStatisticsObj& statistics) const;

    toolkit::ListUI& m_list;
    std::optional<ItemKind> m_kind;
    std::vector<std::string> m_groups;      // the listed category's applications by name; Safari's two
    std::optional<std::size_t> m_openGroup; // the group whose items are listed
    bool m_deletedOnly = false;
    std::size_t m_safariBookmarks = 0; // where Safari's history begins among its items
    ListLayoutFile& m_layouts;
    TextSection m_texts;
    ListWords m_words;
};

// The applications of an app category's files, each once, in ascending order of name.
std::vector<std::string> applicationsOf(const std::vector<AppFileItem>& files);

} // namespace lumidex::app
