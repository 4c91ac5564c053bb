// Logs that SQLite started anew after a checkpoint keep frames of their earlier generations past
// the end of the new one. Only committed frames of those give deleted rows: a transaction that
// spilled into the log and was rolled back never existed. The logs here are written by SQLite
// itself and copied while its connection still holds them.
#include "platform/ResultCodes.h"
#include "sqlitepages/DeletedRowCarver.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/sqlitepages/CarverTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <stdexcept>

namespace lumidex::tests {
namespace {

using sqlitepages::Place;

class LoggedDatabase
{
public:
    // A note table in write-ahead-log mode that is never checkpointed on its own. A cache of a
    // few pages makes a large transaction spill its pages into the log before it ends.
    LoggedDatabase(const std::string& path, bool secureDelete)
    {
        if (sqlite3_open(path.c_str(), &m_database) != SQLITE_OK) {
            throw std::runtime_error("cannot open " + path);
        }
        run(std::string("PRAGMA secure_delete=") + (secureDelete ? "ON;" : "OFF;") +
            "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=8;"
            "CREATE TABLE note (id INTEGER PRIMARY KEY, title TEXT, created REAL, flag INTEGER);"
            "CREATE TABLE filler (id INTEGER PRIMARY KEY, body BLOB);");
    }
    ~LoggedDatabase() { sqlite3_close(m_database); }
    LoggedDatabase(const LoggedDatabase&) = delete;
    LoggedDatabase& operator=(const LoggedDatabase&) = delete;

    void run(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_database, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error(text + " in " + sql);
        }
    }

    // Copies the database and its log as they are now, the connection still open.
    void copyTo(const std::string& path) const
    {
        const char* file = sqlite3_db_filename(m_database, "main");
        std::filesystem::copy_file(file, path, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(std::string(file) + "-wal", path + "-wal",
                                   std::filesystem::copy_options::overwrite_existing);
    }

private:
    sqlite3* m_database = nullptr;
};

std::string insertNotes(std::int64_t from, std::int64_t to, std::size_t titleLength)
{
    std::string sql;
    for (std::int64_t id = from; id <= to; ++id) {
        sql += "INSERT INTO note VALUES (" + std::to_string(id) + ", '" + titleOf(id, titleLength) + "', " +
            std::to_string(700000000.5 + static_cast<double>(id)) + ", 1);";
    }
    return sql;
}

// Frames of filler pages, so that a later generation that is shorter leaves the note frames.
std::string fillerFrames(int pages)
{
    return "INSERT INTO filler (body) SELECT zeroblob(3000) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
           "SELECT i + 1 FROM n WHERE i < " +
        std::to_string(pages) + ") SELECT i FROM n);";
}

std::map<std::int64_t, int> idCounts(const std::vector<sqlitepages::CarvedRow>& rows)
{
    std::map<std::int64_t, int> counts;
    for (const auto& row : rows) {
        ++counts[idOfTitle(row)];
    }
    return counts;
}

TEST(LogGenerations, ARolledBackTransactionThatSpilledIntoTheLogGivesNoRows)
{
    struct Case
    {
        const char* checkpoint;
        bool rollbackBeforeCheckpoint;
    };
    const Case cases[] = {{"PRAGMA wal_checkpoint(RESTART);", true},
                          {"PRAGMA wal_checkpoint(PASSIVE);", true},
                          {"PRAGMA wal_checkpoint(RESTART);", false}};
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.checkpoint) + (item.rollbackBeforeCheckpoint ? " after" : " before"));
        fixtures::TempFolder folder;
        LoggedDatabase database(folder / "live.sqlite", true);
        database.run("BEGIN;" + fillerFrames(40) + "COMMIT;");
        database.run("BEGIN;" + insertNotes(1, 20, 200) + "COMMIT;");
        database.run("BEGIN; DELETE FROM note WHERE id IN (3, 4, 5); COMMIT;");
        const std::string rolledBack = "BEGIN;" + insertNotes(1001, 1800, 300) + "ROLLBACK;";
        if (item.rollbackBeforeCheckpoint) {
            database.run(rolledBack);
            database.run(item.checkpoint);
        } else {
            database.run(item.checkpoint);
            database.run("BEGIN;" + fillerFrames(60) + "COMMIT;");
            database.run(rolledBack);
            database.run(item.checkpoint);
        }
        // The new generation: one short transaction.
        database.run("BEGIN; UPDATE filler SET body = zeroblob(10) WHERE id = 1; COMMIT;");
        const std::string path = folder / "copy.sqlite";
        database.copyTo(path);
        // The committed transactions wrote about 50 frames, the rolled-back one more than 60.
        ASSERT_GT(std::filesystem::file_size(path + "-wal"), 110 * 4096u) << "the transaction did not spill";

        std::vector<sqlitepages::CarvedRow> rows;
        ASSERT_EQ(sqlitepages::carveDeletedRows(path, {noteShape()}, rows), 0);
        const auto counts = idCounts(rows);
        for (const auto& [id, count] : counts) {
            EXPECT_LT(id, 1000) << "a row of the rolled-back transaction";
        }
        if (item.rollbackBeforeCheckpoint) {
            EXPECT_EQ(counts, (std::map<std::int64_t, int> {{3, 1}, {4, 1}, {5, 1}}));
        }
        for (const auto& row : rows) {
            EXPECT_EQ(row.place, Place::Wal);
        }
    }
}

// Rows that many committed frames of several generations hold, and that are deleted at last,
// are found once each, and none that still lives.
TEST(LogGenerations, RowsInManyFramesOfEarlierGenerationsAreFoundOnce)
{
    for (const bool secureDelete : {true, false}) {
        SCOPED_TRACE(secureDelete ? "secure_delete on" : "secure_delete off");
        fixtures::TempFolder folder;
        LoggedDatabase database(folder / "live.sqlite", secureDelete);
        database.run("BEGIN;" + insertNotes(1, 30, 300) + insertNotes(41, 41, 2000) +
                     insertNotes(42, 43, 900) + insertNotes(50, 60, 3000) + "COMMIT;");
        const std::string updated = "(2, 14, 27, 42, 43)";
        for (int generation = 0; generation < 3; ++generation) {
            database.run("BEGIN;" + fillerFrames(30 - 10 * generation) + "COMMIT;");
            for (int change = 0; change < 5; ++change) {
                database.run("BEGIN; UPDATE note SET flag = flag + 1 WHERE id IN " + updated + "; COMMIT;");
            }
            database.run("PRAGMA wal_checkpoint(RESTART);");
        }
        database.run("BEGIN; DELETE FROM note WHERE id IN (1, 13, 30, 42, 43); COMMIT;");
        database.run("BEGIN; DELETE FROM note WHERE id = 41; COMMIT;");
        const std::string path = folder / "copy.sqlite";
        database.copyTo(path);

        std::vector<sqlitepages::CarvedRow> rows;
        ASSERT_EQ(sqlitepages::carveDeletedRows(path, {noteShape()}, rows), 0);
        // Rows updated in place leave their older versions (an older flag), deleted as well; 42
        // and 43 were updated fifteen times and then deleted.
        std::map<std::pair<std::int64_t, std::int64_t>, int> versions;
        for (const auto& row : rows) {
            const std::int64_t id = idOfTitle(row);
            const std::int64_t flag = row.values.at(3).integer;
            EXPECT_EQ(++versions[std::pair(id, flag)], 1) << "row " << id << " found twice";
            if (id == 2 || id == 14 || id == 27) {
                EXPECT_LT(flag, 16) << "the live version of row " << id;
            } else if (id != 42 && id != 43) {
                EXPECT_TRUE(id == 1 || id == 13 || id == 30 || id == 41) << "row " << id << " lives";
            }
        }
        for (const auto& deleted :
             {std::pair<std::int64_t, std::int64_t> {1, 1}, {13, 1}, {30, 1}, {41, 1}, {42, 16}, {43, 16}}) {
            EXPECT_TRUE(versions.contains(deleted)) << "row " << deleted.first << " not found";
        }
    }
}

// Deleting the only row of a leaf page frees the page. SQLite does not write a freed page
// again, so its newest image in the log still holds that row, which is no longer live.
TEST(LogGenerations, TheLastRowOfAPageTheLogFreedIsFound)
{
    fixtures::TempFolder folder;
    LoggedDatabase database(folder / "live.sqlite", false);
    // One row a page.
    database.run("BEGIN;" + insertNotes(1, 60, 3000) + "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);");
    database.run("BEGIN;" + insertNotes(61, 70, 3000) + "COMMIT;");
    for (std::int64_t id = 1; id <= 30; id += 2) {
        database.run("BEGIN; DELETE FROM note WHERE id IN (" + std::to_string(id) + ", " +
                     std::to_string(id + 1) + "); COMMIT;");
    }
    database.run("BEGIN; DELETE FROM note WHERE id = 65; COMMIT;");
    const std::string path = folder / "copy.sqlite";
    database.copyTo(path);

    std::vector<sqlitepages::CarvedRow> rows;
    ASSERT_EQ(sqlitepages::carveDeletedRows(path, {noteShape()}, rows), 0);
    std::map<std::int64_t, int> expected;
    for (std::int64_t id = 1; id <= 30; ++id) {
        expected[id] = 1;
    }
    expected[65] = 1;
    EXPECT_EQ(idCounts(rows), expected);
}

} // namespace
} // namespace lumidex::tests
