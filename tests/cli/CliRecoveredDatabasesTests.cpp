// Tests of the database copies that lumidex-cli recover writes beside the pages (Message/sms.csv,
// Contacts/<stamp>/Contacts.csv): each holds the rows the pages show, those that live only in
// the database's write-ahead log too; and of contacts without a number on every output.
#include "tests/cli/CliTestSupport.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/LoggedDatabase.h"
#include "tests/fixtures/MessagesDatabase.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <set>

namespace lumidex {
namespace {

using namespace fixtures;
using nlohmann::json;

// The first column of every row the statement gives on the database file at `path`.
std::vector<std::string> firstColumn(const std::string& path, const char* statement)
{
    sqlite3* database = nullptr;
    std::vector<std::string> values;
    // Opened read-write without SQLITE_OPEN_CREATE, so a path the CLI never wrote fails the
    // expectation instead of becoming a new empty database.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << path;
    EXPECT_EQ(sqlite3_exec(
                  database, statement,
                  [](void* list, int, char** row, char**) {
                      // Only column 0 of each row is kept. A SQL NULL becomes the text "NULL" so
                      // it stays distinct from an empty string, and returning 0 lets sqlite3_exec
                      // go on to the next row.
                      static_cast<std::vector<std::string>*>(list)->push_back(row[0] ? row[0] : "NULL");
                      return 0;
                  },
                  &values, nullptr),
              SQLITE_OK)
        << path;
    sqlite3_close(database);
    return values;
}

// Row 1 is in both versions. Only the newer one adds row 2, so row 2 is the message that ends up
// only in the log.
MessagesDatabase messages(bool newer)
{
    MessagesDatabase database;
    database.handles = {{.rowId = 1, .id = "+447700900123"}};
    database.chats = {{.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}}};
    database.messages = {{.rowId = 1, .text = "checkpointed", .handleId = 1, .date = 600000000}};
    if (newer) {
        database.messages.push_back(
            {.rowId = 2, .text = "only in the log", .handleId = 1, .date = 600000100});
    }
    return database;
}

// Ann is in both versions. The newer one adds Zoe with a number and Nina Ray with none, the
// contact the page and the scan must show without a number.
std::vector<AddressBookPerson> people(bool newer)
{
    std::vector<AddressBookPerson> people = {
        {.first = "Ann", .phone = "+447700900123", .rowId = std::int64_t {1}}};
    if (newer) {
        people.push_back({.first = "Zoe", .phone = "+447700900999", .rowId = std::int64_t {2}});
        people.push_back({.first = "Nina", .last = "Ray", .rowId = std::int64_t {3}});
    }
    return people;
}

// Each test gets a fresh temporary folder and one backup holding a messages database and an
// address book, each stored as a database file plus its write-ahead log.
class CliRecoveredDatabasesTest : public ::testing::Test
{
protected:
    CliRecoveredDatabasesTest()
        : backup(temp / "backup", ManifestFormat::Database)
    {
        // These relative paths are where the CLI reads messages and contacts, the sources of
        // Message/sms.csv and Contacts/<stamp>/Contacts.csv.
        addLogged("Library/SMS/sms.db",
                  [](const std::string& path, bool newer) { writeMessagesDatabase(path, messages(newer)); });
        addLogged("Library/AddressBook/AddressBook.sqlitedb", [](const std::string& path, bool newer) {
            writeAddressBook(path, AddressBookLayout::Newer, people(newer));
        });
        backup.write();
    }

    // The database in WAL mode, its newer rows only in its -wal, both in the backup.
    void addLogged(const std::string& relativePath,
                   const std::function<void(const std::string&, bool)>& write)
    {
        // The counter gives each database its own staging names (1-before, 1-after, 2-before and
        // so on), so the second call leaves the first database's files alone.
        const std::string name = std::to_string(++databases);
        // Both versions are written by the same callback and differ only in the flag, so the only
        // difference between them is the newer rows.
        write(temp / (name + "-before"), false);
        write(temp / (name + "-after"), true);
        const LoggedDatabase files = loggedDatabase(temp / (name + "-before"), temp / (name + "-after"));
        // The log is stored under the database's path plus "-wal", the name SQLite gives a
        // write-ahead log, so the pair sits together in the backup.
        backup.addFile("HomeDomain", relativePath, files.database);
        backup.addFile("HomeDomain", relativePath + "-wal", files.log);
    }

    TempFolder temp;
    BackupBuilder backup;
    int databases = 0;
};

// The copies were the database files alone: the messages and contacts that lived in the log were
// on the pages but not in the copies.
TEST_F(CliRecoveredDatabasesTest, TheCopiesHoldTheRowsOfTheLogToo)
{
    // recover writes its pages and copies under temp/out, and --json makes its report on standard
    // output parseable.
    const ProcessResult result = runCli(temp, {"recover", backup.folder(), temp / "out", "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const json report = json::parse(result.standardOutput);
    EXPECT_EQ(report["failed"], 0);
    // Contacts land in a folder named by the run's stamp, so their paths are built from the stamp
    // the report gives.
    const std::string stamp = report["runStamp"];

    // The copy keeps the .csv name but is opened as a SQLite database. Finding "only in the log"
    // in it shows the log's rows were folded in.
    EXPECT_EQ(firstColumn(temp / "out/Message/sms.csv", "SELECT text FROM message ORDER BY ROWID;"),
              (std::vector<std::string> {"checkpointed", "only in the log"}));
    const std::string contacts = temp / ("out/Contacts/" + stamp + "/Contacts.csv");
    EXPECT_EQ(firstColumn(contacts, "SELECT First FROM ABPerson ORDER BY ROWID;"),
              (std::vector<std::string> {"Ann", "Zoe", "Nina"}));
    // integrity_check gives the single row "ok" when it finds no problem, so any other list means
    // the copy is damaged.
    EXPECT_EQ(firstColumn(contacts, "PRAGMA integrity_check;"), std::vector<std::string> {"ok"});

    const std::string page = readFile(temp / ("out/Contacts/" + stamp + "/Contacts.html"));
    // Nina Ray's row holds her name, then six empty cells, keeping the seven columns other
    // contacts fill.
    EXPECT_NE(page.find("<tr><td>Nina Ray</td><td></td><td></td><td></td><td></td><td></td><td></td></tr>"),
              std::string::npos)
        << "a contact without a number keeps every column, empty";
    EXPECT_EQ(page.find("null"), std::string::npos);

    // Gathers the bare file names across the whole output tree, so a log file anywhere below out
    // is caught.
    const std::set<std::string> files = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temp / "out")) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }();
    // With no -wal file beside it, each copy must carry all of its rows in the database file
    // itself.
    EXPECT_FALSE(files.contains("sms.csv-wal")) << "one file, whole in itself";
    EXPECT_FALSE(files.contains("Contacts.csv-wal"));
}

TEST_F(CliRecoveredDatabasesTest, AContactWithoutANumberIsInTheScan)
{
    const ProcessResult result = runCli(temp, {"scan", backup.folder(), "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const json scan = json::parse(result.standardOutput);
    std::vector<std::string> shown;
    for (const json& contact : scan["categories"]["Contacts"]) {
        // get<std::string> throws on a JSON null, so each phone must be a string, empty for Nina
        // Ray.
        shown.push_back(contact["name"].get<std::string>() + "|" + contact["phone"].get<std::string>());
    }
    // The scan orders contacts by name (Ann, Nina Ray, Zoe), not by ROWID, which runs Ann 1, Zoe
    // 2, Nina 3.
    EXPECT_EQ(shown, (std::vector<std::string> {"Ann|+447700900123", "Nina Ray|", "Zoe|+447700900999"}));
}

} // namespace
} // namespace lumidex
