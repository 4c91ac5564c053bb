// Every reader on files that are not what they should be: not SQLite, enciphered, truncated,
// of another schema, empty, missing, a folder, a FIFO. Each gives its result code and an empty or
// partial result, never a crash or a hang; the sanitizer build runs the same cases.
#include "platform/ResultCodes.h"
#include "records/CallHistoryReader.h"
#include "records/ContactReader.h"
#include "records/MessageReader.h"
#include "records/NoteReader.h"
#include "records/WhatsAppReader.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/CallHistoryDatabase.h"
#include "tests/fixtures/MessagesDatabase.h"
#include "tests/fixtures/NotesDatabases.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/fixtures/WhatsAppDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace lumidex {
namespace {

using namespace fixtures;

enum class Damage
{
    NotSqlite,
    Enciphered,
    OtherSchema,
    EmptyFile,
    Missing,
    Folder,
    Fifo,
};

struct DamageCase
{
    const char* name;
    Damage damage;
    std::int32_t expected; // result of a reader whose only database is damaged
};

const DamageCase damageCases[] = {
    {"not SQLite", Damage::NotSqlite, result::SqlFailed},
    {"enciphered", Damage::Enciphered, result::SqlFailed},
    {"another schema", Damage::OtherSchema, result::SqlFailed},
    {"empty file", Damage::EmptyFile, result::SqlFailed},
    {"missing", Damage::Missing, SQLITE_CANTOPEN},
    {"folder", Damage::Folder, SQLITE_CANTOPEN},
    {"FIFO", Damage::Fifo, SQLITE_CANTOPEN}, // opening it must not wait for a writer
};

void makeDamaged(const std::string& path, Damage damage)
{
    switch (damage) {
    case Damage::NotSqlite:
        writeFile(path, std::string(8192, 'x'));
        break;
    case Damage::Enciphered: {
        std::string bytes;
        for (int index = 0; index < 64; ++index) {
            bytes += sampleEncryptedBytes();
        }
        writeFile(path, bytes);
        break;
    }
    case Damage::OtherSchema: {
        SqliteWriter writer(path);
        writer.execute(
            "CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT);"
            "INSERT INTO Files VALUES ('3d0d7e5fb2ce288813306e4d4636395e047a3d28', 'HomeDomain');");
        writer.commit();
        break;
    }
    case Damage::EmptyFile:
        writeFile(path, "");
        break;
    case Damage::Missing:
        break;
    case Damage::Folder:
        std::filesystem::create_directories(path);
        break;
    case Damage::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    }
}

// Cuts a good database to `keep` of its length.
void truncateTo(const std::string& path, double keep)
{
    const auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(static_cast<double>(size) * keep));
}

std::vector<AddressBookPerson> manyPeople()
{
    std::vector<AddressBookPerson> people;
    for (int index = 0; index < 400; ++index) {
        people.push_back(
            {.first = "Person" + std::to_string(index), .phone = "+4477009" + std::to_string(10000 + index)});
    }
    return people;
}

MessagesDatabase manyMessages()
{
    MessagesDatabase database;
    database.handles = {{.rowId = 1, .id = "+447700910001"}};
    database.chats = {{.rowId = 1, .chatIdentifier = "+447700910001", .handleIds = {1}}};
    for (int index = 1; index <= 3000; ++index) {
        database.messages.push_back({.rowId = index,
                                     .text = "message number " + std::to_string(index) + std::string(40, '.'),
                                     .handleId = 1,
                                     .date = 600000000 + index});
    }
    return database;
}

TEST(BadDatabases, MessageReader)
{
    for (const DamageCase& item : damageCases) {
        TempFolder folder;
        writeAddressBook(folder / "ab.sqlitedb", AddressBookLayout::Newer, manyPeople());
        makeDamaged(folder / "sms.db", item.damage);
        ConversationMap map;
        EXPECT_EQ(readMessages({}, folder / "sms.db", folder / "ab.sqlitedb", map), item.expected)
            << item.name;
        EXPECT_TRUE(map.empty()) << item.name;

        writeMessagesDatabase(folder / "good.db", manyMessages());
        makeDamaged(folder / "bad.sqlitedb", item.damage);
        ConversationMap unnamed;
        EXPECT_EQ(readMessages({}, folder / "good.db", folder / "bad.sqlitedb", unnamed), item.expected)
            << item.name;
        ASSERT_EQ(unnamed.size(), 1u) << item.name;
        EXPECT_EQ(unnamed.at(1).size(), 3000u) << item.name;
    }
}

TEST(BadDatabases, ContactReader)
{
    for (const DamageCase& item : damageCases) {
        TempFolder folder;
        makeDamaged(folder / "ab.sqlitedb", item.damage);
        std::vector<ContactRecord> contacts;
        EXPECT_EQ(readContacts(folder / "ab.sqlitedb", contacts), item.expected) << item.name;
        EXPECT_TRUE(contacts.empty()) << item.name;
    }
}

TEST(BadDatabases, CallHistoryReader)
{
    for (const DamageCase& item : damageCases) {
        TempFolder folder;
        writeAddressBook(folder / "ab.sqlitedb", AddressBookLayout::Newer, manyPeople());
        makeDamaged(folder / "calls.storedata", item.damage);
        std::vector<CallRecord> calls;
        std::int32_t callDatabaseResult = -1;
        const std::int32_t expected = item.expected == result::SqlFailed ? result::Success : item.expected;
        EXPECT_EQ(
            readCallHistory(folder / "calls.storedata", folder / "ab.sqlitedb", calls, &callDatabaseResult),
            expected)
            << item.name << ": a failing call statement alone is not an error";
        EXPECT_EQ(callDatabaseResult, item.expected) << item.name << ": but the call database says it";
        EXPECT_TRUE(calls.empty()) << item.name;
    }
}

// A damaged leaf page of ZCALLRECORD: the database is there but not read whole, and says so.
TEST(BadDatabases, ADamagedCallDatabaseIsNotTakenAsRead)
{
    TempFolder folder;
    writeAddressBook(folder / "ab.sqlitedb", AddressBookLayout::Newer, manyPeople());
    std::vector<CallRow> callRows;
    for (int index = 0; index < 2000; ++index) {
        callRows.push_back(
            {.duration = 10.0, .address = "+44770091" + std::to_string(1000 + index), .date = 6.0e8 + index});
    }
    writeCallHistory(folder / "calls.storedata", callRows);
    std::string bytes = readFile(folder / "calls.storedata");
    constexpr std::size_t pageSize = 4096;
    std::size_t damagedPages = 0;
    for (std::size_t page = 1; (page + 1) * pageSize <= bytes.size(); ++page) {
        const std::string_view content(bytes.data() + page * pageSize, pageSize);
        if (content.find("+447700912999") != std::string_view::npos && content[0] == '\x0D') {
            std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(page * pageSize),
                      bytes.begin() + static_cast<std::ptrdiff_t>((page + 1) * pageSize), '\x7F');
            ++damagedPages;
        }
    }
    ASSERT_GT(damagedPages, 0u);
    writeFile(folder / "calls.storedata", bytes);

    std::vector<CallRecord> calls;
    std::int32_t callDatabaseResult = -1;
    EXPECT_EQ(readCallHistory(folder / "calls.storedata", folder / "ab.sqlitedb", calls, &callDatabaseResult),
              result::Success);
    EXPECT_EQ(callDatabaseResult, result::SqlFailed);
    EXPECT_LT(calls.size(), 2000u);
}

TEST(BadDatabases, NoteReaders)
{
    for (const DamageCase& item : damageCases) {
        TempFolder folder;
        makeDamaged(folder / "notes.sqlite", item.damage);
        std::vector<NoteRecord> notes;
        EXPECT_EQ(readNotes(folder / "notes.sqlite", notes), item.expected) << item.name;
        EXPECT_EQ(readNoteStore(folder / "notes.sqlite", notes), item.expected) << item.name;
        EXPECT_TRUE(notes.empty()) << item.name;
    }
}

TEST(BadDatabases, WhatsAppReader)
{
    for (const DamageCase& item : damageCases) {
        TempFolder folder;
        makeDamaged(folder / "ChatStorage.sqlite", item.damage);
        WhatsAppChatMap chats;
        EXPECT_EQ(readWhatsAppChats(folder / "ChatStorage.sqlite", chats), item.expected) << item.name;
        EXPECT_TRUE(chats.empty()) << item.name;
    }
}

// A truncated database gives what its remaining pages hold: a prefix of the good result or
// nothing, with 0 or 1006, never a crash.
TEST(BadDatabases, TruncatedDatabasesGivePartialResults)
{
    for (const double keep : {0.02, 0.3, 0.6, 0.9}) {
        TempFolder folder;
        writeMessagesDatabase(folder / "sms.db", manyMessages());
        writeAddressBook(folder / "ab.sqlitedb", AddressBookLayout::Newer, manyPeople());
        std::vector<CallRow> callRows;
        std::vector<LegacyNote> legacyNotes;
        std::vector<NoteStoreNote> storeNotes;
        ChatStorage chatStorage;
        chatStorage.sessions = {{.pk = 1, .partnerName = "Eve", .contactJid = "15555550100@s.whatsapp.net"}};
        for (int index = 0; index < 2000; ++index) {
            const std::string text = "row " + std::to_string(index) + std::string(60, '-');
            callRows.push_back({.duration = 10.0,
                                .address = "+4477009" + std::to_string(10000 + index % 400),
                                .date = 600000000.0 + index});
            legacyNotes.push_back({.creationDate = 600000000 + index, .title = text, .content = text});
            storeNotes.push_back({.title = text, .snippet = text, .creationDate = 600000000 + index});
            chatStorage.messages.push_back(
                {.pk = index + 1, .chatSession = 1, .date = 600000000.0 + index, .text = text});
        }
        writeCallHistory(folder / "calls.storedata", callRows);
        writeNotesDatabase(folder / "notes.sqlite", legacyNotes);
        writeNoteStore(folder / "NoteStore.sqlite", storeNotes);
        writeChatStorage(folder / "ChatStorage.sqlite", chatStorage);
        for (const char* name : {"sms.db", "ab.sqlitedb", "calls.storedata", "notes.sqlite",
                                 "NoteStore.sqlite", "ChatStorage.sqlite"}) {
            truncateTo(folder / name, keep);
        }
        const auto acceptable = [](std::int32_t code) {
            return code == result::Success || code == result::SqlFailed;
        };

        ConversationMap map;
        EXPECT_PRED1(acceptable, readMessages({}, folder / "sms.db", folder / "ab.sqlitedb", map)) << keep;
        EXPECT_LE(map.empty() ? 0u : map.at(1).size(), 3000u);
        std::vector<ContactRecord> contacts;
        EXPECT_PRED1(acceptable, readContacts(folder / "ab.sqlitedb", contacts)) << keep;
        EXPECT_LE(contacts.size(), 400u);
        std::vector<CallRecord> calls;
        EXPECT_PRED1(acceptable, readCallHistory(folder / "calls.storedata", folder / "ab.sqlitedb", calls));
        EXPECT_LE(calls.size(), 2000u);
        std::vector<NoteRecord> notes;
        EXPECT_PRED1(acceptable, readNotes(folder / "notes.sqlite", notes)) << keep;
        EXPECT_LE(notes.size(), 2000u);
        std::vector<NoteRecord> storeNoteList;
        EXPECT_PRED1(acceptable, readNoteStore(folder / "NoteStore.sqlite", storeNoteList)) << keep;
        EXPECT_LE(storeNoteList.size(), 2000u);
        WhatsAppChatMap chats;
        EXPECT_PRED1(acceptable, readWhatsAppChats(folder / "ChatStorage.sqlite", chats)) << keep;
        EXPECT_LE(chats.empty() ? 0u : chats.at(1).size(), 2000u);
    }
}

// A damaged page in the middle of sms.db: the messages read before it are kept, with 1006.
TEST(BadDatabases, MessagesBeforeADamagedPageAreKept)
{
    TempFolder folder;
    writeMessagesDatabase(folder / "sms.db", manyMessages());
    writeAddressBook(folder / "ab.sqlitedb", AddressBookLayout::Newer, manyPeople());
    std::string bytes = readFile(folder / "sms.db");
    constexpr std::size_t pageSize = 4096;
    std::size_t damagedPages = 0;
    // Overwrite the leaf page of the message table that holds the last messages.
    for (std::size_t page = 1; (page + 1) * pageSize <= bytes.size(); ++page) {
        const std::string_view content(bytes.data() + page * pageSize, pageSize);
        if (content.find("message number 2999") != std::string_view::npos && content[0] == '\x0D') {
            std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(page * pageSize),
                      bytes.begin() + static_cast<std::ptrdiff_t>((page + 1) * pageSize), '\x7F');
            ++damagedPages;
        }
    }
    ASSERT_GT(damagedPages, 0u);
    writeFile(folder / "sms.db", bytes);
    ConversationMap map;
    EXPECT_EQ(readMessages({}, folder / "sms.db", folder / "ab.sqlitedb", map), result::SqlFailed);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_GT(map.at(1).size(), 0u);
    EXPECT_LT(map.at(1).size(), 3000u);
    EXPECT_EQ(map.at(1).front().contactName, "Person1") << "the address book still names them";
}

} // namespace
} // namespace lumidex
