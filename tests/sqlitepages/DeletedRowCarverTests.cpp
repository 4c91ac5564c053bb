// The carver finds deleted rows in each place SQLite leaves them, reports nothing that is live,
// and finds nothing where secure_delete zeroed the freed space.
#include "platform/ResultCodes.h"
#include "sqlitepages/DeletedRowCarver.h"
#include "tests/fixtures/DeletedRows.h"
#include "tests/fixtures/SqliteWriter.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/sqlitepages/CarverTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lumidex::tests {
namespace {

using sqlitepages::Place;

bool allFrom(const std::vector<sqlitepages::CarvedRow>& rows, Place place)
{
    return std::all_of(rows.begin(), rows.end(), [place](const auto& row) { return row.place == place; });
}

void expectWholeRow(const sqlitepages::CarvedRow& row, std::size_t titleLength)
{
    const std::int64_t id = idOfTitle(row);
    ASSERT_EQ(row.values.size(), 4u);
    EXPECT_EQ(row.values[0].type, sqlitepages::Value::Type::Null);
    EXPECT_EQ(row.values[1].bytes, titleOf(id, titleLength));
    EXPECT_DOUBLE_EQ(row.values[2].real, 700000000.5 + static_cast<double>(id));
    EXPECT_EQ(row.values[3].integer, 1);
}

TEST(DeletedRowCarver, FindsRowsOfPagesThatDeletingManyRowsPutOnTheFreeList)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "many.sqlite";
    writeNotes(path, numberedNotes(400, 300));
    fixtures::changeDatabase(path, "DELETE FROM note WHERE id <= 300;", false);

    const auto rows = carveNotes(path);
    std::vector<sqlitepages::CarvedRow> freelist;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(freelist),
                 [](const auto& row) { return row.place == Place::Freelist; });
    EXPECT_GE(freelist.size(), 250u);
    for (const auto& row : freelist) {
        EXPECT_LE(idOfTitle(row), 300);
        if (row.rowId) { // an intact cell of a freed page; its free space gives rows without one
            EXPECT_EQ(*row.rowId, idOfTitle(row));
        }
        expectWholeRow(row, 300);
    }
    EXPECT_LE(*idsOf(rows).rbegin(), 300) << "a live row was reported as deleted";
}

// A stop of the scan must not wait for the carving of a large file to end.
TEST(DeletedRowCarver, AStopEndsTheCarvingBetweenBlocks)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "stopped.sqlite";
    writeNotes(path, numberedNotes(400, 300));
    fixtures::changeDatabase(path, "DELETE FROM note WHERE id <= 300;", false);

    std::vector<sqlitepages::CarvedRow> rows;
    int asked = 0;
    const auto stop = [&asked] {
        ++asked;
        return true;
    };
    EXPECT_EQ(sqlitepages::carveDeletedRows(path, {noteShape()}, rows, stop), result::Stopped);
    EXPECT_GE(asked, 1);
    EXPECT_TRUE(rows.empty());
}

TEST(DeletedRowCarver, FollowsOverflowPagesOfAFreedRow)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "long.sqlite";
    // Four rows a leaf page: deleting half of them frees whole leaf pages and their overflow pages.
    writeNotes(path, numberedNotes(200, 5000));
    fixtures::changeDatabase(path, "DELETE FROM note WHERE id <= 100;", false);

    const auto rows = carveNotes(path);
    EXPECT_GE(rows.size(), 80u);
    EXPECT_LE(*idsOf(rows).rbegin(), 100);
    for (const auto& row : rows) {
        EXPECT_EQ(row.place, Place::Freelist);
        expectWholeRow(row, 5000);
    }
}

// A freed cell's first four bytes become the free block's header; how much of the record header
// they take depends on the lengths of the payload size and row id varints.
struct FreeblockCase
{
    std::int64_t id;
    std::size_t titleLength;
};

class FreeblockCarving : public testing::TestWithParam<FreeblockCase>
{ };

TEST_P(FreeblockCarving, FindsTheOneDeletedRowWhateverItsCellStartLost)
{
    const FreeblockCase deleted = GetParam();
    fixtures::TempFolder folder;
    const std::string path = folder / "few.sqlite";
    std::vector<NoteRow> notes {
        {1, 30}, {2, 30}, {deleted.id, deleted.titleLength}, {deleted.id + 1, 30}, {deleted.id + 2, 30}};
    writeNotes(path, notes);
    fixtures::changeDatabase(path, "DELETE FROM note WHERE id = " + std::to_string(deleted.id) + ";", false);

    const auto rows = carveNotes(path);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].place, Place::Freeblock);
    EXPECT_EQ(idOfTitle(rows[0]), deleted.id);
    expectWholeRow(rows[0], deleted.titleLength);
}

INSTANTIATE_TEST_SUITE_P(CellStarts, FreeblockCarving,
                         testing::Values(FreeblockCase {5, 10}, // size and id one byte each: header size lost
                                         FreeblockCase {5, 200},    // two-byte size: header size lost
                                         FreeblockCase {300, 10},   // two-byte id: header size lost
                                         FreeblockCase {300, 200},  // four bytes lost, header whole
                                         FreeblockCase {70000, 200} // five bytes: header whole
                                         ));

// Neighbouring cells freed one after the other merge into one free block, or into the gap when
// they lie at the start of the cell content. A cell freed before its neighbour keeps the header
// of its own block over its first bytes, inside the merged block; every row must come back once.
struct NeighbourCase
{
    const char* name;
    std::vector<std::int64_t> deletionOrder;
    Place place;
};

TEST(DeletedRowCarver, FindsEachOfNeighbouringRowsDeletedInAnyOrder)
{
    const std::vector<NeighbourCase> cases {
        {"two, the upper first", {2, 3}, Place::Freeblock},
        {"two, the lower first", {3, 2}, Place::Freeblock},
        {"three, top down", {2, 3, 4}, Place::Freeblock},
        {"three, bottom up", {4, 3, 2}, Place::Freeblock},
        {"three, the middle first", {3, 2, 4}, Place::Freeblock},
        {"two at the content start, the upper first", {9, 10}, Place::Unallocated},
        {"two at the content start, the lower first", {10, 9}, Place::Unallocated},
        {"three at the content start", {8, 9, 10}, Place::Unallocated},
    };
    for (const std::size_t titleLength : {std::size_t {10}, std::size_t {200}}) {
        for (const NeighbourCase& item : cases) {
            SCOPED_TRACE(std::string(item.name) + ", title of " + std::to_string(titleLength));
            fixtures::TempFolder folder;
            const std::string path = folder / "neighbours.sqlite";
            writeNotes(path, numberedNotes(10, titleLength));
            std::string deletions;
            for (const std::int64_t id : item.deletionOrder) {
                deletions += "DELETE FROM note WHERE id = " + std::to_string(id) + ";";
            }
            fixtures::changeDatabase(path, deletions, false);

            const auto rows = carveNotes(path);
            std::vector<std::int64_t> found;
            for (const auto& row : rows) {
                found.push_back(idOfTitle(row));
                EXPECT_EQ(row.place, item.place);
                expectWholeRow(row, titleLength);
            }
            std::sort(found.begin(), found.end());
            std::vector<std::int64_t> deleted = item.deletionOrder;
            std::sort(deleted.begin(), deleted.end());
            EXPECT_EQ(found, deleted);
        }
    }
}

// A live row whose body has the length and both ends of a deleted one's differs from it only
// inside; the deleted row is still a deleted row.
TEST(DeletedRowCarver, ADeletedRowThatALiveRowResemblesAtBothEndsIsFound)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "twins.sqlite";
    const std::string ends(100, 'e');
    const auto title = [&ends](char middle) { return ends + std::string(40, middle) + ends; };
    {
        fixtures::SqliteWriter writer(path);
        writer.execute("CREATE TABLE note (id INTEGER PRIMARY KEY, title TEXT, created REAL, flag INTEGER);");
        for (std::int64_t id = 1; id <= 6; ++id) {
            writer.insert("note",
                          {{"id", id},
                           {"title", title(static_cast<char>('a' + id))},
                           {"created", 700000000.5},
                           {"flag", std::int64_t {1}}});
        }
        writer.commit();
    }
    fixtures::changeDatabase(path, "DELETE FROM note WHERE id = 3;", false);

    const auto rows = carveNotes(path);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].values.at(1).bytes, title('d'));
}

TEST(DeletedRowCarver, FindsTheNewestCellDeletedIntoTheUnallocatedGap)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "last.sqlite";
    writeNotes(path, numberedNotes(10, 40));
    // The last row inserted lies at the start of the cell content; freeing it widens the gap.
    fixtures::changeDatabase(path, "DELETE FROM note WHERE id = 10;", false);

    const auto rows = carveNotes(path);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].place, Place::Unallocated);
    EXPECT_EQ(idOfTitle(rows[0]), 10);
    expectWholeRow(rows[0], 40);
}

TEST(DeletedRowCarver, FindsRowsThatALaterLogFrameDeleted)
{
    for (const bool checkpointed : {true, false}) {
        SCOPED_TRACE(checkpointed ? "inserted rows checkpointed" : "inserted rows in the log");
        fixtures::TempFolder folder;
        const std::string path = folder / "logged.sqlite";
        writeNotes(path, {});
        std::string inserts;
        for (int id = 1; id <= 10; ++id) {
            inserts += "INSERT INTO note VALUES (" + std::to_string(id) + ", 'title " + std::to_string(id) +
                " xxxxxxxxxxxx', " + std::to_string(700000000.5 + id) + ", 1);";
        }
        if (checkpointed) {
            fixtures::changeInLog(path, inserts, "DELETE FROM note WHERE id IN (4, 7);");
        } else {
            fixtures::changeInLog(path, "", inserts);
            fixtures::changeInLog(path, "", "DELETE FROM note WHERE id IN (4, 7);");
        }

        const auto rows = carveNotes(path);
        EXPECT_EQ(idsOf(rows), (std::set<std::int64_t> {4, 7}));
        EXPECT_TRUE(allFrom(rows, Place::Wal));
        for (const auto& row : rows) {
            ASSERT_TRUE(row.rowId);
            EXPECT_EQ(*row.rowId, idOfTitle(row));
        }
    }
}

TEST(DeletedRowCarver, FindsNothingWhereSecureDeleteZeroedTheRows)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "secure.sqlite";
    writeNotes(path, numberedNotes(400, 300));
    fixtures::changeDatabase(path, "DELETE FROM note WHERE id <= 300 OR id IN (350, 351, 400);", true);

    EXPECT_TRUE(carveNotes(path).empty());
}

TEST(DeletedRowCarver, NeverReportsLiveRows)
{
    fixtures::TempFolder folder;
    const std::string path = folder / "live.sqlite";
    writeNotes(path, numberedNotes(400, 120));
    EXPECT_TRUE(carveNotes(path).empty());
    // Rewriting rows in place frees their old cells; the rows themselves stay live.
    fixtures::changeDatabase(path, "UPDATE note SET flag = 0 WHERE id % 3 = 0;", false);
    for (const auto& row : carveNotes(path)) {
        EXPECT_EQ(row.values[3].integer, 1) << "only the old versions of updated rows are deleted rows";
        EXPECT_EQ(idOfTitle(row) % 3, 0);
    }
}

} // namespace
} // namespace lumidex::tests
