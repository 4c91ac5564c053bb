// Tests of what a scan reports for databases that the backup holds but that hold no rows: a
// database read to its end is read, whether it had something to show or not, and every category
// answers alike.
#include "store/BackupReader.h"
#include "store/LocalBackupRecovery.h"
#include "store/ScanRun.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/CallHistoryDatabase.h"
#include "tests/fixtures/NotesDatabases.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace lumidex {
namespace {

using namespace fixtures;

struct StoredDatabase
{
    const char* domain;
    const char* path;
    // Writes the database with its tables and no row; never called for a zero-byte file.
    std::function<void(SqliteWriter&)> schema;
};

const StoredDatabase notes {"HomeDomain", "Library/Notes/notes.sqlite", createNotesSchema};
const StoredDatabase noteStore {"AppDomainGroup-group.com.apple.notes", "NoteStore.sqlite",
                                [](SqliteWriter& writer) {
                                    createLayoutNoteStoreSchema(writer, NoteStoreLayout::Ios15);
                                    writer.execute("DELETE FROM ZICCLOUDSYNCINGOBJECT;");
                                }};
const StoredDatabase addressBook {
    "HomeDomain", "Library/AddressBook/AddressBook.sqlitedb",
    [](SqliteWriter& writer) { createAddressBookSchema(writer, AddressBookLayout::Newer); }};
const StoredDatabase callHistory {"HomeDomain", "Library/CallHistoryDB/CallHistory.storedata",
                                  [](SqliteWriter& writer) { createCallHistorySchema(writer); }};

class EmptyDatabasesTest : public ::testing::Test
{
protected:
    EmptyDatabasesTest()
        : reader({temp / "appdata", temp / "root", temp / "tmpbackups"})
    { }

    // A backup that holds each database, with its tables and no row, or as a file of no bytes.
    std::unique_ptr<ScanRun> scan(const std::vector<const StoredDatabase*>& databases, bool zeroBytes)
    {
        const std::string name = std::to_string(++backups);
        BackupBuilder backup(temp / ("root/" + name), ManifestFormat::Database);
        backup.manifestPlist(false);
        for (const StoredDatabase* database : databases) {
            std::string bytes;
            if (!zeroBytes) {
                const std::string path = temp / (name + "-" + database->path);
                std::filesystem::create_directories(std::filesystem::path(path).parent_path());
                {
                    SqliteWriter writer(path);
                    database->schema(writer);
                    writer.commit();
                }
                bytes = readFile(path);
            }
            backup.addFile(database->domain, database->path, bytes);
        }
        backup.write();
        BackupSummary summary;
        EXPECT_EQ(reader.readBackupSummary(summary, backup.folder()), 0);
        reader.setCurrentBackup(summary);
        auto source = std::make_unique<CLocalBuckupRecovery>();
        source->attach(&reader);
        auto run = std::make_unique<ScanRun>(std::move(source), "", ScanEvents {});
        run->start();
        run->waitUntilFinished();
        return run;
    }

    TempFolder temp;
    BackupReader reader;
    int backups = 0;
};

// An older notes database without notes made the scan read the newer store, which the backup did
// not hold, and report that store's open failure (14) for a category that was read whole.
TEST_F(EmptyDatabasesTest, AnEmptyDatabaseIsReadWholeInEveryCategory)
{
    struct Case
    {
        const char* what;
        std::vector<const StoredDatabase*> databases;
        ItemKind kind;
    };
    const Case cases[] = {
        {"notes.sqlite", {&notes}, ItemKind::Notes},
        {"NoteStore.sqlite", {&noteStore}, ItemKind::Notes},
        {"both note stores", {&notes, &noteStore}, ItemKind::Notes},
        {"address book", {&addressBook}, ItemKind::Contacts},
        {"call history", {&callHistory, &addressBook}, ItemKind::CallHistory},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        const auto run = scan(item.databases, false);
        EXPECT_EQ(run->result(), 0);
        EXPECT_EQ(run->categoryResult(item.kind), 0);
        EXPECT_TRUE(run->unreadDatabases().empty());
    }
}

TEST_F(EmptyDatabasesTest, AFileOfNoBytesIsAnsweredAlikeForNotesAndContacts)
{
    const auto run = scan({&notes, &addressBook}, true);
    EXPECT_EQ(run->result(), 0);
    ASSERT_TRUE(run->categoryResult(ItemKind::Contacts).has_value());
    EXPECT_EQ(run->categoryResult(ItemKind::Notes), run->categoryResult(ItemKind::Contacts));
    EXPECT_EQ(run->unreadDatabases().size(), *run->categoryResult(ItemKind::Contacts) == 0 ? 0u : 2u)
        << "each file that could not be read is named, and only those";
}

} // namespace
} // namespace lumidex
