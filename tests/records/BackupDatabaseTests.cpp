// Tests of read-only, immutable database access: reading a backup never changes it.
#include "records/BackupDatabase.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

namespace lumidex {
namespace {

using fixtures::TempFolder;

void createDatabase(const std::string& path, const char* sql)
{
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(database);
}

std::vector<std::string> folderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(BackupDatabase, UriEscapesWhatAUriWouldMisread)
{
    EXPECT_EQ(immutableDatabaseUri("/a/b.db"), "file:///a/b.db?immutable=1");
    EXPECT_EQ(immutableDatabaseUri("/my backups/50% off?#1.db"),
              "file:///my%20backups/50%25%20off%3F%231.db?immutable=1");
    EXPECT_EQ(immutableDatabaseUri("/Zoë/db"), "file:///Zo%C3%AB/db?immutable=1");
    const std::string relative = immutableDatabaseUri("relative.db");
    EXPECT_TRUE(relative.starts_with("file:///")) << relative;
    EXPECT_TRUE(relative.ends_with("/relative.db?immutable=1")) << relative;
}

TEST(BackupDatabase, AMissingFileFailsAtOpenAndIsNotCreated)
{
    TempFolder temp;
    BackupDatabase database;
    EXPECT_EQ(database.open(temp / "absent.db"), SQLITE_CANTOPEN);
    EXPECT_FALSE(database.isOpen());
    EXPECT_TRUE(folderNames(temp.path()).empty());
}

TEST(BackupDatabase, ReadsRowsAndLeavesNoTraceBesideTheFile)
{
    TempFolder temp;
    const std::string path = temp / "odd name #1?.db";
    createDatabase(path, "CREATE TABLE t(a, b); INSERT INTO t VALUES (1, 'x'), (2, NULL);");
    const auto before = std::filesystem::last_write_time(path);

    BackupDatabase database;
    ASSERT_EQ(database.open(path), SQLITE_OK);
    std::vector<std::string> seen;
    const auto rc = database.exec("select a, b from t order by a;", [&](int columns, char** values, char**) {
        EXPECT_EQ(columns, 2);
        seen.push_back(std::string(values[0]) + ":" + (values[1] ? values[1] : "NULL"));
        return 0;
    });
    EXPECT_EQ(rc, SQLITE_OK);
    EXPECT_EQ(seen, (std::vector<std::string> {"1:x", "2:NULL"}));
    EXPECT_NE(database.exec("INSERT INTO t VALUES (3, 'y');", nullptr), SQLITE_OK) << "writes are refused";
    database.close();

    EXPECT_EQ(folderNames(temp.path()), std::vector<std::string> {"odd name #1?.db"});
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
}

TEST(BackupDatabase, ErrorsComeBackAsCodes)
{
    TempFolder temp;
    fixtures::writeFile(temp / "text.db", std::string(4096, 'x'));
    BackupDatabase notADatabase;
    ASSERT_EQ(notADatabase.open(temp / "text.db"), SQLITE_OK) << "SQLite reads the header lazily";
    EXPECT_EQ(notADatabase.exec("select * from Files;", nullptr), SQLITE_NOTADB);

    createDatabase(temp / "empty.db", "CREATE TABLE other(x);");
    BackupDatabase wrongSchema;
    ASSERT_EQ(wrongSchema.open(temp / "empty.db"), SQLITE_OK);
    EXPECT_EQ(wrongSchema.exec("select * from Files;", nullptr), SQLITE_ERROR);

    BackupDatabase closed;
    EXPECT_EQ(closed.exec("select 1;", nullptr), SQLITE_MISUSE);

    int calls = 0;
    ASSERT_EQ(wrongSchema.exec("CREATE TEMP TABLE x(a);", nullptr), SQLITE_OK)
        << "temp tables live in memory";
    EXPECT_EQ(wrongSchema.exec("select 1 union all select 2;",
                               [&](int, char**, char**) {
                                   ++calls;
                                   return 1;
                               }),
              SQLITE_ABORT);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace lumidex
