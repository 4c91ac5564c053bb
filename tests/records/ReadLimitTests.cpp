// Tests of the bounded, stoppable reading: databases whose views never end or hand over rows of
// any size must end their reader with the limit result (keeping the rows before it), a stop from
// another thread must end a running statement, and a limit ends only its own scope.
#include "platform/ResultCodes.h"
#include "records/BackupDatabase.h"
#include "records/CallHistoryReader.h"
#include "records/ContactReader.h"
#include "records/MessageReader.h"
#include "records/NoteReader.h"
#include "records/ReadControl.h"
#include "records/WhatsAppReader.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/HostileDatabases.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>
#include <thread>

namespace lumidex {
namespace {

using namespace fixtures;

// ReadOutcome pairs a reader's result code with the number of records it left in its output, so a
// test can check both the limit result and the rows kept before it.
struct ReadOutcome
{
    std::int32_t result = 0;
    std::size_t records = 0;
};

// Adds up the sizes of the lists held as map values; for example, two keys holding 3 and 4 entries
// give 7. It serves the readers whose output groups records under a key.
template <typename Map>
std::size_t countRecords(const Map& map)
{
    std::size_t count = 0;
    for (const auto& [key, list] : map) {
        count += list.size();
    }
    return count;
}

// Runs the reader of `database` on the file at `path` (with a good address book beside it where
// the reader names its records).
ReadOutcome runReader(ReaderDatabase database, const TempFolder& folder, const std::string& path)
{
    // Each call writes a fresh, valid address book with one contact beside the hostile file, so
    // only the file at `path` is hostile for the readers that also take an address book.
    const std::string addressBook = folder / "good-ab.sqlitedb";
    writeAddressBook(addressBook, AddressBookLayout::Newer, {{.first = "Eve", .phone = "+447700900001"}});
    switch (database) {
    case ReaderDatabase::Messages: {
        ConversationMap map;
        const std::int32_t result = readMessages({}, path, addressBook, map);
        return {result, countRecords(map)};
    }
    case ReaderDatabase::AddressBook: {
        std::vector<ContactRecord> contacts;
        const std::int32_t result = readContacts(path, contacts);
        return {result, contacts.size()};
    }
    case ReaderDatabase::CallHistory: {
        std::vector<CallRecord> calls;
        const std::int32_t result = readCallHistory(path, addressBook, calls);
        return {result, calls.size()};
    }
    case ReaderDatabase::Notes: {
        std::vector<NoteRecord> notes;
        const std::int32_t result = readNotes(path, notes);
        return {result, notes.size()};
    }
    case ReaderDatabase::NoteStore: {
        std::vector<NoteRecord> notes;
        const std::int32_t result = readNoteStore(path, notes);
        return {result, notes.size()};
    }
    case ReaderDatabase::ChatStorage: {
        WhatsAppChatMap chats;
        const std::int32_t result = readWhatsAppChats(path, chats);
        return {result, countRecords(chats)};
    }
    }
    // Reached only for a database value outside the listed cases; it gives result 0 and no
    // records.
    return {};
}

struct ReaderCase
{
    const char* name;
    ReaderDatabase database;
};

// Each reader is paired with a name that goes into failure messages, so a failing loop pass tells
// which reader broke.
const ReaderCase readerCases[] = {
    {"messages", ReaderDatabase::Messages},        {"address book", ReaderDatabase::AddressBook},
    {"call history", ReaderDatabase::CallHistory}, {"notes", ReaderDatabase::Notes},
    {"note store", ReaderDatabase::NoteStore},     {"WhatsApp", ReaderDatabase::ChatStorage},
};

TEST(ReadLimits, AnEndlessViewEndsEveryReaderByTheStepBudget)
{
    for (const ReaderCase& item : readerCases) {
        // Each reader runs twice: once with rows that reach it and once with every row filtered
        // out. This way the step budget must also end a statement that delivers nothing.
        for (const bool yieldsNothing : {false, true}) {
            TempFolder folder;
            writeFloodingView(folder / "hostile.db", item.database, {.yieldsNothing = yieldsNothing});
            ReadLimits limits;
            limits.vmSteps = 2'000'000;
            // The scope has no stop object and only the step budget changed; the reader runs
            // entirely inside it.
            const ReadScope scope(nullptr, limits);
            EXPECT_EQ(runReader(item.database, folder, folder / "hostile.db").result,
                      result::ReadLimitReached)
                << item.name << (yieldsNothing ? ", rows filtered out" : "");
            // The steps counted must pass the budget, which shows that the budget ended the read
            // and not the view.
            EXPECT_GT(scope.stepsUsed(), limits.vmSteps) << item.name;
        }
    }
}

TEST(ReadLimits, HugeRowsEndAtTheByteCapAndTheRowsBeforeItAreKept)
{
    for (const ReaderCase& item : readerCases) {
        TempFolder folder;
        // 400 rows of 64 KiB each make 25 MiB, far above the 1 MiB cap set below.
        writeFloodingView(folder / "hostile.db", item.database, {.rows = 400, .textBytes = 64 * 1024});
        ReadLimits limits;
        limits.bytes = 1 << 20;
        const ReadScope scope(nullptr, limits);
        const ReadOutcome outcome = runReader(item.database, folder, folder / "hostile.db");
        EXPECT_EQ(outcome.result, result::ReadLimitReached) << item.name;
        EXPECT_GE(outcome.records, 1u) << item.name;
        // 1 MiB divided by 64 KiB is 16, so at most 16 whole rows can be delivered.
        EXPECT_LE(outcome.records, 16u) << item.name << ": at most 1 MiB of 64 KiB texts";
        // The bytes counted may reach the cap but never pass it.
        EXPECT_LE(scope.bytesUsed(), limits.bytes) << item.name;
    }
}

TEST(ReadLimits, AValueLongerThanTheCapEndsTheStatementBeforeItIsMade)
{
    TempFolder folder;
    // Each of the 3 values is 8 MiB, eight times the 1 MiB per-value cap below, and the address
    // book path does not exist.
    writeFloodingView(folder / "sms.db", ReaderDatabase::Messages,
                      {.rows = 3, .textBytes = 8 << 20, .zeroBlob = true});
    ReadLimits limits;
    limits.valueBytes = 1 << 20;
    const ReadScope scope(nullptr, limits);
    ConversationMap map;
    EXPECT_EQ(readMessages({}, folder / "sms.db", folder / "missing.sqlitedb", map),
              result::ReadLimitReached);
    // No message may be recorded, since the first value already passes the cap.
    EXPECT_TRUE(map.empty());
}

TEST(ReadLimits, ALimitEndsTheRestOfItsScopeOnlyAndKeepsTheRowsBeforeIt)
{
    TempFolder folder;
    writeFloodingView(folder / "sms.db", ReaderDatabase::Messages, {.rows = 100});
    // The callback counts each row delivered by exec and returns 0 so the statement goes on.
    const auto readAll = [&](BackupDatabase& database, int& rows) {
        return database.exec("SELECT text FROM message;", [&rows](int, char**, char**) {
            ++rows;
            return 0;
        });
    };
    BackupDatabase database;
    ASSERT_EQ(database.open(folder / "sms.db"), SQLITE_OK);
    ReadLimits limits;
    limits.rows = 5;
    {
        // The inner braces bound this first scope; its row cap of 5 applies to every statement run
        // inside it.
        const ReadScope category(nullptr, limits);
        int rows = 0;
        EXPECT_EQ(readAll(database, rows), result::ReadLimitReached);
        EXPECT_EQ(rows, 5) << "the rows up to the cap are delivered";
        rows = 0;
        // Once the cap is reached, a later statement in the same scope ends at once with no rows.
        EXPECT_EQ(readAll(database, rows), result::ReadLimitReached) << "the category has ended";
        EXPECT_EQ(rows, 0);
    }
    // A new scope on the same open connection starts with fresh counts.
    const ReadScope nextCategory(nullptr, limits);
    int rows = 0;
    EXPECT_EQ(readAll(database, rows), result::ReadLimitReached);
    EXPECT_EQ(rows, 5) << "the next category reads again";
    // statementResult hands the limit result back unchanged.
    EXPECT_EQ(statementResult(result::ReadLimitReached), result::ReadLimitReached);
}

TEST(ReadLimits, WithoutAScopeEachStatementHasTheDefaultLimits)
{
    TempFolder folder;
    // Values of 100 MiB are read with no ReadScope alive, so the reader meets only the default
    // limits.
    writeFloodingView(folder / "sms.db", ReaderDatabase::Messages,
                      {.rows = 3, .textBytes = 100 << 20, .zeroBlob = true});
    ConversationMap map;
    EXPECT_EQ(readMessages({}, folder / "sms.db", folder / "missing.sqlitedb", map), result::ReadLimitReached)
        << "a value beyond the default 64 MiB";
    EXPECT_TRUE(map.empty());
}

TEST(ReadStop, AStopFromAnotherThreadEndsARunningStatement)
{
    TempFolder folder;
    writeFloodingView(folder / "ChatStorage.sqlite", ReaderDatabase::ChatStorage);
    BackupDatabase database;
    ASSERT_EQ(database.open(folder / "ChatStorage.sqlite"), SQLITE_OK);
    ReadStop stop;
    std::promise<void> firstRow;
    auto firstRowSeen = firstRow.get_future();
    // The scope is made inside the async task, so it covers the statement that runs on that
    // thread.
    auto reading = std::async(std::launch::async, [&] {
        ReadLimits limits;
        limits.vmSteps = UINT64_MAX; // only the stop can end it
        limits.rows = UINT64_MAX;
        limits.bytes = UINT64_MAX;
        const ReadScope scope(&stop, limits);
        // The flag makes set_value run only once; a second set_value on the same promise would
        // throw std::future_error.
        bool signalled = false;
        return database.exec("SELECT ZTEXT FROM ZWAMESSAGE;", [&](int, char**, char**) {
            if (!signalled) {
                signalled = true;
                firstRow.set_value();
            }
            return 0;
        });
    });
    // Waiting for the first row makes sure the stop hits a statement that is already running, not
    // one that has yet to start.
    firstRowSeen.wait();
    stop.stop();
    EXPECT_EQ(reading.get(), result::Stopped);
    // After a stop, the same connection must still run a plain statement successfully.
    EXPECT_EQ(database.exec("SELECT 1;", nullptr), SQLITE_OK) << "the connection serves again";
}

TEST(ReadStop, AStatementStartedAfterTheStopDoesNotRun)
{
    TempFolder folder;
    writeFloodingView(folder / "ChatStorage.sqlite", ReaderDatabase::ChatStorage, {.rows = 10});
    ReadStop stop;
    // The stop is signalled before the scope exists and before the database is even opened.
    stop.stop();
    const ReadScope scope(&stop);
    BackupDatabase database;
    ASSERT_EQ(database.open(folder / "ChatStorage.sqlite"), SQLITE_OK);
    int rows = 0;
    EXPECT_EQ(database.exec("SELECT ZTEXT FROM ZWAMESSAGE;",
                            [&rows](int, char**, char**) {
                                ++rows;
                                return 0;
                            }),
              result::Stopped);
    // The callback must never run, so no row is delivered.
    EXPECT_EQ(rows, 0);
    WhatsAppChatMap chats;
    // The reader must pass on Stopped instead of turning it into a database error.
    EXPECT_EQ(readWhatsAppChats(folder / "ChatStorage.sqlite", chats), result::Stopped)
        << "a stop is no database failure";
    EXPECT_EQ(statementResult(result::Stopped), result::Stopped);
}

} // namespace
} // namespace lumidex
