// The categories that came after the first five in the real window, over a scripted scan with
// hand-made records: the tree shows them with their counts under their groups, each list has its
// columns with a deleted row in orange, the deleted-only filter, ticking, Safari's two groups and
// the way back, and the apps of the app documents; the rows' cells in another language's words.
#include "app/CScanVrtWnd.h"
#include "app/CategoryTree.h"
#include "app/ItemListRows.h"
#include "store/ScanRun.h"
#include "tests/app/PageFlowSupport.h"
#include "tests/app/ScriptedScanSource.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ListHeaderUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/ModalTestHook.h"
#include "toolkit/TreeUI.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace lumidex::app {
namespace {

using namespace testing;
using toolkit::CheckState;

// Text colour that the row builders give to a deleted row; a row that is not deleted keeps an
// invalid colour, which the first test checks.
const QColor orange(0xF3, 0x73, 0x02);

// Builds a voicemail with a fixed date, so that only the deleted flag, sender, contact name and
// duration differ between the rows under test.
VoicemailRecord voicemail(std::int32_t isDeleted, std::string sender, std::string contactName,
                          std::int32_t duration)
{
    VoicemailRecord record;
    record.isDeleted = isDeleted;
    record.dateText = "2024-03-01 09:15:00";
    record.sender = std::move(sender);
    record.contactName = std::move(contactName);
    record.duration = duration;
    return record;
}

// Returns the marker "<no cell>" instead of indexing past the end, so a row that lacks the column
// fails the comparison with a readable value.
QString cellText(const toolkit::ListRow& row, int column)
{
    return column < static_cast<int>(row.cells.size()) ? row.cells[static_cast<std::size_t>(column)].text
                                                       : QStringLiteral("<no cell>");
}

TEST(LaterCategoryRows, CellsInTheGivenWordsAndDeletedRowsInOrange)
{
    // Every word is set by hand, so the expected cells below can be written out in full without
    // the language files.
    ListWords words;
    words.call.units = {"Std.", "Min.", "Sek."};
    words.deleted = "Gelöscht";
    words.normal = "Normal";
    words.unknown = "Unbekannt";
    words.yes = "Ja";
    words.no = "Nein";
    words.readingList = "Leseliste";

    const VoicemailRecord named = voicemail(0, "+44 7700 900123", "Ann Example", 75);
    const toolkit::ListRow kept = voicemailRow(named, words);
    EXPECT_EQ(cellText(kept, 1), QStringLiteral("Ann Example"));
    // The units are hours, minutes and seconds: 75 seconds is 1 minute and 15 seconds, and the
    // zero hour is left out, which gives "1 Min. 15 Sek.".
    EXPECT_EQ(cellText(kept, 3), QStringLiteral("1 Min. 15 Sek."));
    EXPECT_EQ(cellText(kept, 4), QStringLiteral("Normal"));
    EXPECT_FALSE(kept.textColor.isValid());
    // A deleted caller with no contact name falls back to the number, and an unknown duration
    // leaves the length cell empty.
    const VoicemailRecord numberOnly = voicemail(1, "+44 7700 900456", "", unknownDuration);
    const toolkit::ListRow trashed = voicemailRow(numberOnly, words);
    EXPECT_EQ(cellText(trashed, 1), QStringLiteral("+44 7700 900456")) << "the number, as calls show it";
    EXPECT_EQ(cellText(trashed, 3), QString()) << "an unknown length shows none";
    EXPECT_EQ(cellText(trashed, 4), QStringLiteral("Gelöscht"));
    EXPECT_EQ(trashed.textColor, orange);
    // A default record has neither a name nor a number, so column 1 falls back to the unknown
    // word.
    EXPECT_EQ(cellText(voicemailRow(VoicemailRecord {}, words), 1), QStringLiteral("Unbekannt"));

    ReminderRecord reminder;
    reminder.title = "Buy milk";
    // Column 4 shows the completed flag as yes or no. Setting isDeleted alongside it checks that
    // the flag and the orange colour do not depend on each other.
    EXPECT_EQ(cellText(reminderRow(reminder, words), 4), QStringLiteral("Nein"));
    reminder.completed = true;
    reminder.isDeleted = 1;
    EXPECT_EQ(cellText(reminderRow(reminder, words), 4), QStringLiteral("Ja"));
    EXPECT_EQ(reminderRow(reminder, words).textColor, orange);

    // While the reading-list flag is set, column 3 shows the reading-list word in place of the
    // folder. Clearing the flag brings the folder name back.
    SafariBookmarkRecord saved {0,    "A long read",      "https://example.com/read", "Favourites",
                                true, DeletedSource::None};
    EXPECT_EQ(cellText(bookmarkRow(saved, words), 3), QStringLiteral("Leseliste"));
    saved.readingList = false;
    EXPECT_EQ(cellText(bookmarkRow(saved, words), 3), QStringLiteral("Favourites"));

    // This visit comes from the Freelist source and is marked deleted, so it is drawn in orange.
    const toolkit::ListRow visit = historyRow(
        {1, "https://example.org/", "Example", "2024-02-01 21:00:00", 12, DeletedSource::Freelist});
    EXPECT_EQ(cellText(visit, 4), QStringLiteral("12"));
    ASSERT_GT(visit.sortValues.size(), 4U);
    // The count is kept as a number for sorting, so 12 sorts after 9 and not between "1" and "2"
    // as text would.
    EXPECT_EQ(visit.sortValues[4], 12) << "visits sort as numbers";
    EXPECT_EQ(visit.textColor, orange);

    // A memo without a title shows its file name. 12 seconds has no minute part, so only the
    // seconds are shown.
    VoiceMemoRecord untitled;
    untitled.fileName = "20240102 190000.m4a";
    untitled.duration = 12;
    EXPECT_EQ(cellText(voiceMemoRow(untitled, words), 1), QStringLiteral("20240102 190000.m4a"));
    EXPECT_EQ(cellText(voiceMemoRow(untitled, words), 3), QStringLiteral("12 Sek."));
}

TEST(LaterCategoryRows, EveryNewLayoutHasItsColumns)
{
    // For each layout, the titles of its visible columns in order. Every column past the last
    // title must be hidden.
    const std::pair<ListLayout, std::vector<const char*>> layouts[] = {
        {ListLayout::Voicemail, {"From", "Date", "Duration", "Status"}},
        {ListLayout::VoiceMemos, {"Title", "Date", "Duration"}},
        {ListLayout::Calendar, {"Title", "Starts", "Ends", "Calendar", "Location"}},
        {ListLayout::Reminders, {"Title", "List", "Due", "Completed"}},
        {ListLayout::SafariGroups, {"Name", "Type"}},
        {ListLayout::Bookmarks, {"Title", "URL", "Folder"}},
        {ListLayout::History, {"Title", "URL", "Last visit", "Visits"}},
    };
    for (const auto& [layout, titles] : layouts) {
        const ColumnSet& columns = columnsOf(layout);
        for (std::size_t index = 0; index < columns.size(); ++index) {
            ASSERT_EQ(columns[index].visible, index < titles.size()) << titles.front() << " " << index;
            if (index < titles.size()) {
                EXPECT_STREQ(columns[index].title, titles[index]);
                // Only the last visible column has width 0, which marks it as the column that
                // takes the rest of the row.
                EXPECT_EQ(columns[index].width == 0, index + 1 == titles.size()) << "the last takes the rest";
            }
        }
    }
    // App documents are listed by app at the category level and by file once an app is opened. The
    // Safari history part has a layout of its own.
    EXPECT_EQ(listLayoutOf(ItemKind::AppDocument, ListPart::Category), ListLayout::Apps);
    EXPECT_EQ(listLayoutOf(ItemKind::AppDocument, ListPart::AppFiles), ListLayout::AppFiles);
    EXPECT_EQ(listLayoutOf(ItemKind::SafariBookmark, ListPart::History), ListLayout::History);
}

// Takes a language name as its parameter, so each test below runs once for every language given to
// INSTANTIATE_TEST_SUITE_P.
class LaterCategoryLists : public ::testing::TestWithParam<const char*>
{
protected:
    // The language is chosen before the window is shown, so the window is built with that
    // language's texts.
    void SetUp() override
    {
        program.copyShippedLanguages();
        program.texts().setLanguage(GetParam());
        window = showMainWindow(program.texts());
        // The factory captures this, so each scripted source uses the fixture's control, which the
        // member initialiser creates before SetUp runs.
        window->scanPage().setSourceFactory([this](BackupReader&) { return makeScriptedSource(control); });
        // Asks the script for the records of the later categories and lets it run without
        // stopping. After the posted message, the scan must reach its end before any test reads
        // the tree.
        control->laterCategories = true;
        control->letGoOn();
        window->postMessage(1031, 1);
        ASSERT_TRUE(waitForScanEnd(*window));
    }
    void TearDown() override
    {
        // The window is destroyed before the modal hook is reset, so the next test starts without
        // this one's window or hook state.
        window.reset();
        toolkit::ModalTestHook::reset();
    }

    toolkit::TreeUI& tree() const { return *window->find<toolkit::TreeUI>(QStringLiteral("NodeTree")); }
    toolkit::ListUI& list() const { return *window->find<toolkit::ListUI>(QStringLiteral("DataList")); }
    toolkit::TreeNode* nodeOf(ItemKind kind) const { return categoryNode(*window, kind); }
    QString text(const char* section, const char* key)
    {
        return QString::fromStdString(program.texts().section(section).text(key));
    }
    QString message(const char* key) { return QString::fromStdString(program.texts().message(key)); }
    // Pending events are run so the page can react to the selection. The assert then checks that
    // the list really shows the chosen category.
    void select(ItemKind kind)
    {
        tree().selectNode(nodeOf(kind));
        runPendingEvents();
        ASSERT_EQ(window->scanPage().listedCategory(), kind);
    }
    void setFilter(bool deletedOnly)
    {
        window->find<toolkit::OptionUI>(QStringLiteral("OptOnOffFilter"))->setSelected(deletedOnly);
        runPendingEvents();
    }
    void open(int row)
    {
        list().notify(toolkit::events::listItemDoubleClick, row);
        runPendingEvents();
    }
    // Collects one column from the rows that are not hidden and sorts it, so a comparison does not
    // depend on how the list is sorted. Expected vectors must therefore be written in sorted
    // order.
    std::vector<QString> column(int index) const
    {
        std::vector<QString> texts;
        for (int row = 0; row < list().rowCount(); ++row) {
            if (!list().row(row).hidden) {
                texts.push_back(cellText(list().row(row), index));
            }
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    // Returns the first matching row, hidden rows included, or -1 when no row matches.
    int rowWith(int column, const QString& value) const
    {
        for (int row = 0; row < list().rowCount(); ++row) {
            if (cellText(list().row(row), column) == value) {
                return row;
            }
        }
        return -1;
    }
    // Every visible column is at least as wide as its title.
    void expectWholeTitles(const char* what) const
    {
        // Checks columns 1 to 6 and skips any that are hidden, untitled or have a hint width of 0,
        // the last of which is the column that takes the rest of the row.
        for (int index = 1; index <= 6; ++index) {
            const toolkit::ListHeaderItemUI* title = list().column(index);
            if (title != nullptr && title->isVisible() && !title->text().isEmpty() &&
                title->hints().width > 0) {
                EXPECT_GE(title->width(), QFontMetrics(title->font()).horizontalAdvance(title->text()))
                    << what << ": " << title->text().toStdString();
            }
        }
    }

    TestProgram program;
    // Shared with every scripted source that the factory makes, so the fixture can steer the scan
    // from SetUp.
    std::shared_ptr<ScriptControl> control = std::make_shared<ScriptControl>();
    std::unique_ptr<CMainWnd> window;
};

TEST_P(LaterCategoryLists, TheTreeShowsTheNewCategoriesWithTheirCountsInTheirGroups)
{
    // The category's text key, the item count in the script's records, and the text key of the
    // group it must sit under.
    const struct
    {
        ItemKind kind;
        const char* key;
        int count;
        const char* group;
    } nodes[] = {
        {ItemKind::Voicemail, "TreeVoicemail", 3, "TreeMessagesCalls"},
        {ItemKind::Reminders, "TreeReminders", 2, "TreeMemosOthers"},
        {ItemKind::Calendar, "TreeCalendar", 2, "TreeMemosOthers"},
        {ItemKind::VoiceMemos, "TreeVoiceMemos", 2, "TreeMemosOthers"},
        {ItemKind::SafariBookmark, "TreeSafariBookmark", 5, "TreeMemosOthers"},
        {ItemKind::AppDocument, "TreeAppDocument", 3, "TreeMemosOthers"},
    };
    for (const auto& each : nodes) {
        const toolkit::TreeNode* node = nodeOf(each.kind);
        ASSERT_NE(node, nullptr) << each.key;
        // The label is the language's name followed by the count in brackets; voicemail, for
        // example, must end in " (3)".
        EXPECT_EQ(node->text, QStringLiteral("%1 (%2)").arg(text("PageScan", each.key)).arg(each.count));
        EXPECT_TRUE(node->visible) << each.key;
        EXPECT_TRUE(node->enabled) << each.key;
        EXPECT_TRUE(node->icon.source.has_value()) << each.key << " has an icon";
        const toolkit::TreeNode* parent = nullptr;
        // Looks for the node among the children of each top-level node; the group that holds it
        // becomes its parent.
        for (const toolkit::TreeNode* group : tree().topNodes()) {
            const std::vector<toolkit::TreeNode*> members = tree().children(group);
            if (std::find(members.begin(), members.end(), node) != members.end()) {
                parent = group;
            }
        }
        ASSERT_NE(parent, nullptr) << each.key;
        EXPECT_EQ(parent->text, text("PageScan", each.group)) << each.key;
        EXPECT_TRUE(parent->visible) << each.group;
    }
}

TEST_P(LaterCategoryLists, EachListHasItsColumnsAndItsDeletedRowsInOrange)
{
    // The text keys of the column titles, the number of rows, and how many of those rows are
    // deleted and so shown in orange.
    const struct
    {
        ItemKind kind;
        std::vector<const char*> titleKeys;
        int rows;
        int deletedRows;
    } lists[] = {
        {ItemKind::Voicemail, {"ColumnFrom", "ColumnDate", "ColumnDuration", "ColumnStatus"}, 3, 1},
        {ItemKind::Reminders, {"ColumnTitle", "ColumnList", "ColumnDue", "ColumnCompleted"}, 2, 1},
        {ItemKind::Calendar,
         {"ColumnTitle", "ColumnStart", "ColumnEnd", "ColumnCalendar", "ColumnLocation"},
         2,
         1},
        {ItemKind::VoiceMemos, {"ColumnTitle", "ColumnDate", "ColumnDuration"}, 2, 1},
        {ItemKind::SafariBookmark, {"ColumnName", "ColumnType"}, 2, 0},
        {ItemKind::AppDocument, {"ColumnAppName", "ColumnType"}, 2, 0},
    };
    for (const auto& each : lists) {
        select(each.kind);
        SCOPED_TRACE(itemKindName(each.kind));
        for (std::size_t index = 0; index < each.titleKeys.size(); ++index) {
            // Titles start at column 1, so the column just after the last title must be hidden.
            EXPECT_EQ(list().column(static_cast<int>(index) + 1)->text(),
                      text("PageScan", each.titleKeys[index]));
        }
        EXPECT_FALSE(list().column(static_cast<int>(each.titleKeys.size()) + 1)->isVisible());
        expectWholeTitles(itemKindName(each.kind).data());
        ASSERT_EQ(list().rowCount(), each.rows);
        int orangeRows = 0;
        for (int row = 0; row < list().rowCount(); ++row) {
            orangeRows += list().row(row).textColor == orange ? 1 : 0;
            // After a scan, every row starts ticked.
            EXPECT_EQ(list().row(row).check, CheckState::Checked);
        }
        EXPECT_EQ(orangeRows, each.deletedRows);
    }
    select(ItemKind::Voicemail);
    const int trashed = rowWith(1, QStringLiteral("+44 7700 900456"));
    ASSERT_GE(trashed, 0) << "a caller without a name shows the number";
    EXPECT_EQ(cellText(list().row(trashed), 4), message("MSG1508"));
    EXPECT_EQ(list().row(trashed).textColor, orange);
    // The three voicemails are the deleted caller shown by number, the named one, and one with
    // neither, which shows the unknown word from MSG1522.
    EXPECT_EQ(column(1),
              (std::vector<QString> {QStringLiteral("+44 7700 900456"), QStringLiteral("Ann Example"),
                                     message("MSG1522")}));
    // The lengths are none, 75 seconds and 4 seconds. MSG1506 and MSG1507 fill the minute and
    // second slots, as in the row test.
    EXPECT_EQ(column(3),
              (std::vector<QString> {QString(),
                                     QStringLiteral("1 %1 15 %2").arg(message("MSG1506"), message("MSG1507")),
                                     QStringLiteral("4 %1").arg(message("MSG1507"))}));
    select(ItemKind::Reminders);
    std::vector<QString> yesAndNo = {message("MSG1523"), message("MSG1524")};
    // The two words sort differently from one language to another, so they are sorted here to
    // match column().
    std::sort(yesAndNo.begin(), yesAndNo.end());
    EXPECT_EQ(column(4), yesAndNo);
}

TEST_P(LaterCategoryLists, TheDeletedOnlyFilterAndTickingWorkOnTheNewLists)
{
    select(ItemKind::Voicemail);
    setFilter(true);
    // With the filter on, only the deleted voicemail remains visible and the filter count label
    // appears. Turning the filter off shows all three again.
    EXPECT_EQ(column(1), std::vector<QString> {QStringLiteral("+44 7700 900456")});
    EXPECT_TRUE(isShown(*window, "LblFilterCount"));
    setFilter(false);
    EXPECT_EQ(column(1).size(), 3U);

    select(ItemKind::Calendar);
    // Unticking one of the two events leaves the category node partly ticked.
    list().clickCheck(rowWith(1, QStringLiteral("Holiday")));
    runPendingEvents();
    EXPECT_EQ(nodeOf(ItemKind::Calendar)->check, CheckState::Partial);
    // Leaving the category and coming back rebuilds the list, and the rebuilt rows must still
    // carry the untick.
    select(ItemKind::Reminders);
    select(ItemKind::Calendar);
    EXPECT_EQ(list().row(rowWith(1, QStringLiteral("Holiday"))).check, CheckState::Unchecked)
        << "the tick is kept in the item map";
    EXPECT_EQ(list().row(rowWith(1, QStringLiteral("Team meeting"))).check, CheckState::Checked);
}

TEST_P(LaterCategoryLists, SafariShowsItsTwoGroupsAndADoubleClickOpensOne)
{
    select(ItemKind::SafariBookmark);
    ASSERT_EQ(list().rowCount(), 2);
    const QString bookmarks = message("MSG1525");
    const QString history = message("MSG1526");
    // Each group row shows its item count: two bookmarks and three visits.
    EXPECT_EQ(cellText(list().row(0), 1), bookmarks + QStringLiteral(" (2)"));
    EXPECT_EQ(cellText(list().row(1), 1), history + QStringLiteral(" (3)"));
    EXPECT_EQ(cellText(list().row(0), 2), message("MSG1510"));
    // The back button appears only inside a group.
    EXPECT_FALSE(isShown(*window, "BtnBackAppDir"));

    // Opening the history group swaps in the history layout with its own last-visit and visits
    // columns.
    open(1);
    EXPECT_TRUE(isShown(*window, "BtnBackAppDir"));
    ASSERT_EQ(list().rowCount(), 3);
    EXPECT_EQ(list().column(3)->text(), text("PageScan", "ColumnLastVisit"));
    EXPECT_EQ(list().column(4)->text(), text("PageScan", "ColumnVisits"));
    expectWholeTitles("history");
    const int gone = rowWith(2, QStringLiteral("https://example.org/gone"));
    ASSERT_GE(gone, 0);
    EXPECT_EQ(list().row(gone).textColor, orange);
    // Unticking the one deleted visit makes the Safari node partly ticked.
    list().clickCheck(gone);
    runPendingEvents();
    EXPECT_EQ(nodeOf(ItemKind::SafariBookmark)->check, CheckState::Partial);

    // The filter keeps the group open and shows its deleted visit alone.
    setFilter(true);
    EXPECT_TRUE(isShown(*window, "BtnBackAppDir"));
    EXPECT_EQ(column(2), std::vector<QString> {QStringLiteral("https://example.org/gone")});

    // Back at the group level the filter still applies: the bookmarks row is hidden, and the
    // history count drops from 3 to 1 visible visit.
    click(*window, "BtnBackAppDir");
    EXPECT_FALSE(isShown(*window, "BtnBackAppDir"));
    ASSERT_EQ(list().rowCount(), 2);
    EXPECT_TRUE(list().row(0).hidden) << "no bookmark is deleted";
    EXPECT_EQ(cellText(list().row(1), 1), history + QStringLiteral(" (1)"));
    setFilter(false);
    EXPECT_EQ(list().row(1).check, CheckState::Partial) << "one visit of three is unticked";

    // A group's box ticks all of its items.
    list().clickCheck(1);
    runPendingEvents();
    EXPECT_EQ(list().row(1).check, CheckState::Checked);
    EXPECT_EQ(nodeOf(ItemKind::SafariBookmark)->check, CheckState::Checked);

    // Opening the bookmarks group shows the folder column. A nested folder is shown as a path
    // joined with "/", and the other bookmark shows MSG1527 there.
    open(0);
    ASSERT_EQ(list().rowCount(), 2);
    EXPECT_EQ(list().column(3)->text(), text("PageScan", "ColumnFolder"));
    EXPECT_EQ(column(3), (std::vector<QString> {QStringLiteral("Favourites/News"), message("MSG1527")}));
}

TEST_P(LaterCategoryLists, AppDocumentsAreListedByAppAsAppPhotosAre)
{
    select(ItemKind::AppDocument);
    // Rows are sorted ascending by app name, so "Writer" is in row 1.
    EXPECT_EQ(column(1), (std::vector<QString> {QStringLiteral("Notebook"), QStringLiteral("Writer")}));
    EXPECT_EQ(cellText(list().row(1), 1), QStringLiteral("Writer")) << "ascending by name";
    // Opening an app lists its documents with a size column, the same way the app photos are
    // listed.
    open(1);
    EXPECT_TRUE(isShown(*window, "BtnBackAppDir"));
    EXPECT_EQ(column(1), (std::vector<QString> {QStringLiteral("draft.docx"), QStringLiteral("letter.pdf")}));
    EXPECT_EQ(list().column(3)->text(), text("PageScan", "ColumnSize"));
    EXPECT_EQ(list().row(0).cells[1].image.source.value_or(QRect()), QRect(137, 465, 18, 18))
        << "the document icon";
    // Unticking one of Writer's two documents leaves both Writer's row and the category node
    // partly ticked once the list is back at the app level.
    list().clickCheck(0);
    runPendingEvents();
    click(*window, "BtnBackAppDir");
    EXPECT_EQ(list().row(1).check, CheckState::Partial);
    EXPECT_EQ(nodeOf(ItemKind::AppDocument)->check, CheckState::Partial);
}

// The values are the language names passed to setLanguage in SetUp.
INSTANTIATE_TEST_SUITE_P(Languages, LaterCategoryLists, ::testing::Values("English", "German"));

} // namespace
} // namespace lumidex::app
