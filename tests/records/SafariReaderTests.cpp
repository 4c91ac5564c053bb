// Tests of the Safari readers: History.db of iOS 9 and 11, Bookmarks.db with its folders, Reading
// List, hidden and deleted rows and looping parents, and the older History.plist built with
// libplist; with missing, broken, limited and stopped input.
#include "platform/ResultCodes.h"
#include "records/ReadControl.h"
#include "records/SafariHistoryList.h"
#include "records/SafariReader.h"
#include "tests/fixtures/OrganizerDatabases.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <sstream>

namespace lumidex {
namespace {

using namespace fixtures;

// Shows the address, the title in quotes, the last visit text and the visit count after x; a
// missing title or date shows as ''.
std::string describe(const SafariHistoryRecord& visited)
{
    std::ostringstream line;
    line << visited.url << " '" << visited.title << "' last '" << visited.lastVisitText << "' x"
         << visited.visitCount;
    return line.str();
}

std::vector<std::string> describeAll(const std::vector<SafariHistoryRecord>& history)
{
    std::vector<std::string> lines;
    for (const SafariHistoryRecord& visited : history) {
        lines.push_back(describe(visited));
    }
    return lines;
}

// Shows the folder path before the bar, then the title and address; ' reading list' and the
// deleted part appear only when set.
std::string describe(const SafariBookmarkRecord& bookmark)
{
    std::ostringstream line;
    line << bookmark.folderPath << " | '" << bookmark.title << "' " << bookmark.url;
    if (bookmark.readingList) {
        line << " reading list";
    }
    if (bookmark.isDeleted != 0) {
        line << " deleted (" << deletedSourceName(bookmark.deletedSource) << ")";
    }
    return line.str();
}

// visit_count becomes the x count in describe; the other two columns get an empty blob and 0.
void addItem(SqliteWriter& writer, std::int64_t id, const std::string& url, std::int64_t count)
{
    writer.insert("history_items",
                  {{"id", id},
                   {"url", url},
                   {"visit_count", count},
                   {"daily_visit_counts", SqlBlob {}},
                   {"should_recompute_derived_visit_counts", std::int64_t {0}}});
}

// title may be sqlNull, as for a visit with no title.
void addVisit(SqliteWriter& writer, std::int64_t item, double time, const SqlValue& title)
{
    writer.insert("history_visits", {{"history_item", item}, {"visit_time", time}, {"title", title}});
}

TEST(SafariReader, HistoryGivesEachAddressWithItsLatestTitledVisit)
{
    // Both history layouts must give the same lines.
    for (const SafariHistorySchema schema : {SafariHistorySchema::Ios9, SafariHistorySchema::Ios11}) {
        TempFolder folder;
        {
            SqliteWriter writer(folder / "History.db");
            createSafariHistorySchema(writer, schema);
            addItem(writer, 1, "https://example.com/", 3);
            addItem(writer, 2, "https://example.org/news", 1);
            addItem(writer, 3, "https://example.net/", 0);
            // An item with an empty address has a visit of its own, yet it is expected nowhere in
            // the output.
            addItem(writer, 4, "", 2);
            addVisit(writer, 1, 600000000.0, "Example");
            addVisit(writer, 1, 600000100.5, "Example Domain");
            // The newest visit of item 1 has no title. Its time gives the last visit, 600000200 =
            // 600000000 + 200 s = 10:43:20, while the title comes from the visit at 600000100.5.
            addVisit(writer, 1, 600000200.0, sqlNull);
            addVisit(writer, 2, 631152000.0, "News");
            addVisit(writer, 4, 631152100.0, "No address");
            writer.commit();
        }
        // The vector starts with one record, and the expected lines hold only the records read, so
        // readSafariHistory replaces what it is given.
        std::vector<SafariHistoryRecord> history(1);
        ASSERT_EQ(readSafariHistory(folder / "History.db", history), result::Success);
        // Ordered by last visit, newest first: 2021 before 2020. example.net has no visit and
        // comes last with '' and x0.
        const std::vector<std::string> expected = {
            "https://example.org/news 'News' last '2021-01-01 00:00:00' x1",
            "https://example.com/ 'Example Domain' last '2020-01-06 10:43:20' x3",
            "https://example.net/ '' last '' x0",
        };
        EXPECT_EQ(describeAll(history), expected);
    }
}

TEST(SafariReader, HistoryWithoutItsVisitsTableStillGivesItsAddresses)
{
    TempFolder folder;
    {
        SqliteWriter writer(folder / "History.db");
        // With no visits table and no visit_count column, each address still comes out with '' and
        // x0; the NULL address is dropped.
        writer.execute("CREATE TABLE history_items (id INTEGER PRIMARY KEY, url TEXT);"
                       "INSERT INTO history_items VALUES (1, 'https://example.com/'), (2, NULL);");
        writer.commit();
    }
    std::vector<SafariHistoryRecord> history;
    ASSERT_EQ(readSafariHistory(folder / "History.db", history), result::Success);
    EXPECT_EQ(describeAll(history), std::vector<std::string> {"https://example.com/ '' last '' x0"});
}

TEST(SafariReader, BookmarksComeWithTheirFoldersAndTheReadingListApart)
{
    TempFolder folder;
    {
        SqliteWriter writer(folder / "Bookmarks.db");
        createSafariBookmarksSchema(writer);
        // type 1 is a folder and 0 a bookmark; parent 0 is the top level, and hidden and deleted
        // default to 0.
        const auto add = [&writer](std::int64_t id, std::int64_t parent, std::int64_t type, const char* title,
                                   const SqlValue& url, std::int64_t order, std::int64_t hidden = 0,
                                   std::int64_t deleted = 0) {
            writer.insert("bookmarks",
                          {{"id", id},
                           {"parent", parent},
                           {"type", type},
                           {"title", title},
                           {"url", url},
                           {"order_index", order},
                           {"hidden", hidden},
                           {"deleted", deleted}});
        };
        add(10, 0, 1, "Travel", sqlNull, 2);
        add(11, 10, 1, "Trains", sqlNull, 0);
        // Parent 1 yields the folder path Favorites and parent 2 the reading list with an empty
        // path, though neither id is a row here.
        add(20, 1, 0, "Search", "https://search.example/", 0);
        add(21, 11, 0, "Timetable", "https://rail.example/times", 0);
        add(22, 2, 0, "Long read", "https://news.example/long", 0);
        // Hidden, so it is expected nowhere; row 25, which has no address, is left out too.
        add(23, 0, 0, "Hidden", "https://hidden.example/", 3, 1);
        add(24, 10, 0, "Gone", "https://gone.example/", 1, 0, 1);
        add(25, 10, 0, "No address", sqlNull, 2);
        // A deleted folder: its bookmark 26 is not marked deleted itself, yet it comes out as
        // deleted (trash).
        add(12, 0, 1, "Old", sqlNull, 4, 0, 1);
        add(26, 12, 0, "Inside gone", "https://old.example/", 0);
        // The menu's bookmarks stand at the top, as Safari shows them; a folder of that title
        // further down is a folder like any other.
        add(13, 0, 1, "BookmarksMenu", sqlNull, 5);
        add(27, 13, 0, "Menu item", "https://menu.example/", 0);
        add(14, 10, 1, "BookmarksBar", sqlNull, 3);
        add(28, 14, 0, "Not the bar", "https://notbar.example/", 0);
        // Folders whose parents loop, and a chain deeper than any real one.
        add(30, 31, 1, "Loop A", sqlNull, 0);
        add(31, 30, 1, "Loop B", sqlNull, 0);
        add(32, 30, 0, "In a loop", "https://loop.example/", 0);
        for (std::int64_t depth = 0; depth < 100; ++depth) {
            // Folder 1000 is at the top and each later folder sits in the one before it, so 1099
            // is 100 folders deep.
            add(1000 + depth, depth == 0 ? 0 : 999 + depth, 1, "D", sqlNull, 0);
        }
        // Lies in the deepest folder, 1099; its expected path holds 64 of the 100 folders.
        add(2000, 1099, 0, "Deep", "https://deep.example/", 0);
        writer.commit();
    }
    // The pre-filled record is absent from the expected lines, so the bookmarks vector is
    // replaced, as the history one is.
    std::vector<SafariBookmarkRecord> bookmarks(1);
    ASSERT_EQ(readSafariBookmarks(folder / "Bookmarks.db", bookmarks), result::Success);
    std::vector<std::string> lines;
    for (const SafariBookmarkRecord& bookmark : bookmarks) {
        lines.push_back(describe(bookmark));
    }
    std::string deepPath;
    // Builds D/D/.../D from 64 names and 63 slashes.
    for (int level = 0; level < 64; ++level) {
        deepPath += level == 0 ? "D" : "/D";
    }
    // By folder (parent id), then the place in the folder. The deep chain is cut at 64 folders.
    const std::vector<std::string> expected = {
        "Favorites | 'Search' https://search.example/",
        " | 'Long read' https://news.example/long reading list",
        "Travel | 'Gone' https://gone.example/ deleted (trash)",
        "Travel/Trains | 'Timetable' https://rail.example/times",
        "Old | 'Inside gone' https://old.example/ deleted (trash)",
        " | 'Menu item' https://menu.example/",
        "Travel/BookmarksBar | 'Not the bar' https://notbar.example/",
        "Loop B/Loop A | 'In a loop' https://loop.example/",
        deepPath + " | 'Deep' https://deep.example/",
    };
    EXPECT_EQ(lines, expected);
}

TEST(SafariReader, MissingBrokenAndStoppedDatabasesFail)
{
    TempFolder folder;
    std::vector<SafariHistoryRecord> history;
    std::vector<SafariBookmarkRecord> bookmarks;
    // A missing file gives SQLITE_CANTOPEN from both readers.
    EXPECT_EQ(readSafariHistory(folder / "absent.db", history), SQLITE_CANTOPEN);
    EXPECT_EQ(readSafariBookmarks(folder / "absent.db", bookmarks), SQLITE_CANTOPEN);
    writeFile(folder / "garbage.db", std::string(4096, 'x'));
    EXPECT_EQ(readSafariHistory(folder / "garbage.db", history), result::SqlFailed);
    EXPECT_EQ(readSafariBookmarks(folder / "garbage.db", bookmarks), result::SqlFailed);
    {
        // Tables with the right names but without a url column make both readers fail rather than
        // return nothing.
        SqliteWriter writer(folder / "other.db");
        writer.execute("CREATE TABLE history_items (id INTEGER PRIMARY KEY, title TEXT);"
                       "CREATE TABLE bookmarks (id INTEGER PRIMARY KEY, title TEXT);");
        writer.commit();
    }
    EXPECT_EQ(readSafariHistory(folder / "other.db", history), result::SqlFailed);
    EXPECT_EQ(readSafariBookmarks(folder / "other.db", bookmarks), result::SqlFailed);
    {
        SqliteWriter writer(folder / "History.db");
        createSafariHistorySchema(writer, SafariHistorySchema::Ios11);
        // 10000 items with one visit each; the full read below shows that the default limits let
        // all of them through.
        for (std::int64_t id = 1; id <= 10'000; ++id) {
            addItem(writer, id, "https://example.com/" + std::to_string(id), 1);
            addVisit(writer, id, 600000000.0 + static_cast<double>(id), "Page");
        }
        writer.commit();
    }
    ASSERT_EQ(readSafariHistory(folder / "History.db", history), result::Success);
    EXPECT_EQ(history.size(), 10'000u);
    {
        // With a limit of 1000 rows the read ends with ReadLimitReached and keeps fewer than 1000
        // records, not exactly 1000, unlike the plist reader below, which keeps exactly its limit.
        ReadLimits limits;
        limits.rows = 1'000;
        // Null stop with limits only; the scope ends at the brace, so the stopped read below runs
        // with default limits.
        const ReadScope scope(nullptr, limits);
        EXPECT_EQ(readSafariHistory(folder / "History.db", history), result::ReadLimitReached);
        EXPECT_LT(history.size(), 1'000u);
    }
    ReadStop stop;
    stop.stop();
    // Stopped before it starts, the read returns Stopped and leaves the vector empty, though the
    // previous read had filled it.
    const ReadScope scope(&stop);
    EXPECT_EQ(readSafariHistory(folder / "History.db", history), result::Stopped);
    EXPECT_TRUE(history.empty());
}

using PlistNode = std::unique_ptr<void, decltype(&plist_free)>;

// A History.plist tree: entries as (address, title, last visit text, visit count node).
PlistNode historyList(std::vector<plist_t> entries)
{
    // The root owns the whole tree: plist_dict_set_item and plist_array_append_item hand each node
    // to its parent, so PlistNode's plist_free releases every entry along with it.
    PlistNode root(plist_new_dict(), &plist_free);
    plist_t dates = plist_new_array();
    for (plist_t entry : entries) {
        plist_array_append_item(dates, entry);
    }
    plist_dict_set_item(root.get(), "WebHistoryDates", dates);
    plist_dict_set_item(root.get(), "WebHistoryFileVersion", plist_new_uint(1));
    return root;
}

// A null argument leaves its key out, and the address goes under the empty key. Title and count
// nodes are passed in, so tests can give them wrong types.
plist_t entry(const char* url, plist_t title, const char* lastVisited, plist_t count)
{
    plist_t dictionary = plist_new_dict();
    if (url) {
        plist_dict_set_item(dictionary, "", plist_new_string(url));
    }
    if (title) {
        plist_dict_set_item(dictionary, "title", title);
    }
    if (lastVisited) {
        plist_dict_set_item(dictionary, "lastVisitedDate", plist_new_string(lastVisited));
    }
    if (count) {
        plist_dict_set_item(dictionary, "visitCount", count);
    }
    return dictionary;
}

TEST(SafariReader, TheOldHistoryListGivesItsWellFormedEntries)
{
    // Entry 2 has no address and is dropped. Entry 3's title is a number and its date is 'soon',
    // both giving '', while its count, the string '12', is read as 12. Entry 4's date 1e300 gives
    // '' and the largest unsigned count gives x0. The last item is no dictionary and is skipped.
    const PlistNode root = historyList({
        entry("https://example.com/", plist_new_string("Example"), "600000000.5", plist_new_uint(4)),
        entry(nullptr, plist_new_string("No address"), "600000000.0", plist_new_uint(1)),
        entry("https://example.org/", plist_new_uint(7), "soon", plist_new_string("12")),
        entry("https://example.net/", nullptr, "1e300", plist_new_uint(static_cast<std::uint64_t>(-1))),
        plist_new_string("not an entry"),
    });
    // The pre-filled record is replaced, as with the database readers.
    std::vector<SafariHistoryRecord> history(1);
    ASSERT_EQ(readOldSafariHistory(root.get(), history), result::Success);
    const std::vector<std::string> expected = {
        "https://example.com/ 'Example' last '2020-01-06 10:40:00' x4",
        "https://example.org/ '' last '' x12",
        "https://example.net/ '' last '' x0",
    };
    EXPECT_EQ(describeAll(history), expected);
}

TEST(SafariReader, AnOldHistoryListOfAnotherShapeIsMissingAndALimitEndsIt)
{
    std::vector<SafariHistoryRecord> history;
    // A null root, an array root and a WebHistoryDates that is not an array all give Missing.
    EXPECT_EQ(readOldSafariHistory(nullptr, history), result::Missing);
    const PlistNode array(plist_new_array(), &plist_free);
    EXPECT_EQ(readOldSafariHistory(array.get(), history), result::Missing);
    const PlistNode wrongType(plist_new_dict(), &plist_free);
    plist_dict_set_item(wrongType.get(), "WebHistoryDates", plist_new_string("x"));
    EXPECT_EQ(readOldSafariHistory(wrongType.get(), history), result::Missing);

    std::vector<plist_t> entries;
    // 100 entries with only an address each.
    for (int index = 0; index < 100; ++index) {
        entries.push_back(
            entry(("https://example.com/" + std::to_string(index)).c_str(), nullptr, nullptr, nullptr));
    }
    const PlistNode root = historyList(entries);
    {
        ReadLimits limits;
        limits.rows = 40;
        const ReadScope scope(nullptr, limits);
        // A limit of 40 rows keeps exactly 40 entries.
        EXPECT_EQ(readOldSafariHistory(root.get(), history), result::ReadLimitReached);
        EXPECT_EQ(history.size(), 40u);
    }
    ReadStop stop;
    stop.stop();
    const ReadScope scope(&stop);
    // Stopped gives an empty vector, though the limited read above left 40 records in it.
    EXPECT_EQ(readOldSafariHistory(root.get(), history), result::Stopped);
    EXPECT_TRUE(history.empty());
}

} // namespace
} // namespace lumidex
