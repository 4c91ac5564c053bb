// Tests of reading a backup's databases together with their write-ahead logs: the rows that live
// only in the log are found, through a private copy that never touches the backup and is gone
// afterwards, and a log that cannot be used leaves the database read as it always was.
#include "platform/ResultCodes.h"
#include "records/ReadControl.h"
#include "store/BackupReader.h"
#include "store/DatabaseWithLog.h"
#include "store/LocalBackupRecovery.h"
#include "store/ScanRun.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/CallHistoryDatabase.h"
#include "tests/fixtures/DeletedRows.h"
#include "tests/fixtures/LoggedDatabase.h"
#include "tests/fixtures/MessagesDatabase.h"
#include "tests/fixtures/NotesDatabases.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/fixtures/WhatsAppDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumidex {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

// What a scan found of one category, as texts.
using Found = std::function<std::vector<std::string>(const ScanResults&)>;

// Describes one category for the log tests: where its database lies in the backup, how to write it
// with or without the newer row, how to pull its texts out of the results, and the texts expected
// with and without the log.
struct LoggedCase
{
    const char* name;
    const char* domain;
    const char* path;
    // Writes the database with the older rows, or with the newer ones too.
    std::function<void(const std::string& path, bool newer)> write;
    Found found;
    std::vector<std::string> older;
    std::vector<std::string> newer; // older and those only in the log
};

// Walks every conversation's messages. Callers sort before comparing, so the order of
// conversations does not matter.
std::vector<std::string> messageTexts(const ScanResults& results)
{
    std::vector<std::string> texts;
    for (const auto& [key, messages] : results.conversations) {
        for (const MessageRecord& message : messages) {
            texts.push_back(message.text);
        }
    }
    return texts;
}

// Each of the five cases adds exactly one row when newer is true, so the log built from the
// difference carries exactly one extra record.
std::vector<LoggedCase> loggedCases()
{
    return {
        {"messages",
         "HomeDomain",
         "Library/SMS/sms.db",
         [](const std::string& path, bool newer) {
             MessagesDatabase database;
             database.handles = {{.rowId = 1, .id = "+447700900123"}};
             database.chats = {{.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}}};
             database.messages = {{.rowId = 1, .text = "checkpointed", .handleId = 1, .date = 600000000}};
             if (newer) {
                 database.messages.push_back(
                     {.rowId = 2, .text = "only in the log", .handleId = 1, .date = 600000100});
             }
             writeMessagesDatabase(path, database);
         },
         messageTexts,
         {"checkpointed"},
         {"checkpointed", "only in the log"}},
        {"contacts",
         "HomeDomain",
         "Library/AddressBook/AddressBook.sqlitedb",
         [](const std::string& path, bool newer) {
             std::vector<AddressBookPerson> people = {
                 {.first = "Ann", .phone = "+447700900123", .rowId = std::int64_t {1}}};
             if (newer) {
                 people.push_back({.first = "Zoe", .phone = "+447700900999", .rowId = std::int64_t {2}});
             }
             writeAddressBook(path, AddressBookLayout::Newer, people);
         },
         [](const ScanResults& results) {
             std::vector<std::string> names;
             for (const ContactRecord& contact : results.contacts) {
                 names.push_back(contact.name);
             }
             return names;
         },
         {"Ann"},
         {"Ann", "Zoe"}},
        {"call history",
         "HomeDomain",
         "Library/CallHistoryDB/CallHistory.storedata",
         [](const std::string& path, bool newer) {
             std::vector<CallRow> calls = {{.address = "+447700900111", .date = 600000000.0}};
             if (newer) {
                 calls.push_back({.address = "+447700900222", .date = 600000100.0});
             }
             writeCallHistory(path, calls);
         },
         [](const ScanResults& results) {
             std::vector<std::string> addresses;
             for (const CallRecord& call : results.calls) {
                 addresses.push_back(call.address);
             }
             return addresses;
         },
         {"+447700900111"},
         {"+447700900111", "+447700900222"}},
        {"notes",
         "AppDomainGroup-group.com.apple.notes",
         "NoteStore.sqlite",
         [](const std::string& path, bool newer) {
             std::vector<NoteStoreNote> notes = {{.title = "first note", .creationDate = 600000000.0}};
             if (newer) {
                 notes.push_back({.title = "newest note", .creationDate = 600000100.0});
             }
             writeNoteStore(path, notes);
         },
         [](const ScanResults& results) {
             std::vector<std::string> titles;
             for (const NoteRecord& note : results.notes) {
                 titles.push_back(note.title);
             }
             return titles;
         },
         {"first note"},
         {"first note", "newest note"}},
        {"WhatsApp",
         "AppDomainGroup-group.net.whatsapp.WhatsApp.shared",
         "ChatStorage.sqlite",
         [](const std::string& path, bool newer) {
             ChatStorage storage;
             storage.sessions = {{.pk = 1, .partnerName = "Bob", .contactJid = "1@s.whatsapp.net"}};
             storage.messages = {
                 {.pk = 1, .chatSession = std::int64_t {1}, .date = 600000000.0, .text = "hi"}};
             if (newer) {
                 storage.messages.push_back(
                     {.pk = 2, .chatSession = std::int64_t {1}, .date = 600000100.0, .text = "newest hi"});
             }
             writeChatStorage(path, storage);
         },
         [](const ScanResults& results) {
             std::vector<std::string> texts;
             for (const auto& [key, messages] : results.whatsAppChats) {
                 for (const WhatsAppMessage& message : messages) {
                     texts.push_back(message.text);
                 }
             }
             return texts;
         },
         {"hi"},
         {"hi", "newest hi"}},
    };
}

std::vector<std::string> sorted(std::vector<std::string> texts)
{
    // Takes its argument by value, so the caller's vector keeps its order.
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Every file below `folder` with its bytes and modification time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot(const std::string& folder)
{
    // Keyed by full path, so comparing two snapshots catches changed bytes, changed times and any
    // file added below the folder.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[entry.path().string()] = {readFile(entry.path().string()), entry.last_write_time()};
        }
    }
    return files;
}

// Fixture for reading through a backup reader whose folders all lie in a temporary folder.
// noCopyLeft inspects the reader's work folder for leftover private copies.
class DatabaseWithLogTest : public ::testing::Test
{
protected:
    DatabaseWithLogTest()
        : reader({temp / "appdata", temp / "root", temp / "tmpbackups"})
    { }

    // A backup holding the case's database in WAL mode with its newest rows only in `log`
    // (the real log unless given), or without a log entry.
    std::string makeBackup(const LoggedCase& each, const std::string& name, bool withLog,
                           const std::optional<std::string>& log = std::nullopt)
    {
        // Writes both versions under names derived from the case, so every backup a test builds
        // has its own files.
        each.write(temp / (name + "-before"), false);
        each.write(temp / (name + "-after"), true);
        const LoggedDatabase files = loggedDatabase(temp / (name + "-before"), temp / (name + "-after"));
        BackupBuilder backup(temp / ("root/" + name), ManifestFormat::Database);
        backup.addFile(each.domain, each.path, files.database);
        if (withLog) {
            // value_or lets a test put its own log in place of the real one while keeping the same
            // entry name.
            backup.addFile(each.domain, std::string(each.path) + "-wal", log.value_or(files.log));
            // A zero-filled "-shm" file rides along as it would in a device backup, and the tests
            // expect it to be left as it is.
            backup.addFile(each.domain, std::string(each.path) + "-shm", std::string(32768, '\0'));
        }
        backup.write();
        return backup.folder();
    }

    // The limits are set before start so they apply to every read of this scan. An empty
    // ReadLimits keeps the default.
    std::unique_ptr<ScanRun> scan(const std::string& folder, const ReadLimits& limits = {})
    {
        BackupSummary summary;
        EXPECT_EQ(reader.readBackupSummary(summary, folder), 0);
        reader.setCurrentBackup(summary);
        auto source = std::make_unique<CLocalBuckupRecovery>();
        source->attach(&reader);
        auto run = std::make_unique<ScanRun>(std::move(source), "", ScanEvents {});
        run->setReadLimits(limits);
        run->start();
        run->waitUntilFinished();
        return run;
    }

    // Whether the work folder holds nothing of the private copies.
    bool noCopyLeft() const
    {
        // Private copies live in the reader's work folder under names starting "logged-", so any
        // such entry means a copy outlived its reading.
        for (const auto& entry : fs::directory_iterator(reader.workFolder())) {
            if (entry.path().filename().string().starts_with("logged-")) {
                return false;
            }
        }
        return true;
    }

    TempFolder temp;
    BackupReader reader;
};

// The newest rows of a phone in use live in the log; reading the main file alone lost them.
TEST_F(DatabaseWithLogTest, RowsOnlyInTheLogAreFoundInEveryCategory)
{
    // Each case checks four things: the newer rows are found, nothing is unread, the backup is
    // untouched, and no private copy remains.
    for (const LoggedCase& each : loggedCases()) {
        SCOPED_TRACE(each.name);
        const std::string folder = makeBackup(each, std::string(each.name) + "-logged", true);
        const auto before = snapshot(folder);
        auto run = scan(folder);
        EXPECT_EQ(run->result(), 0);
        EXPECT_EQ(sorted(each.found(run->results())), sorted(each.newer));
        EXPECT_TRUE(run->unreadDatabases().empty());
        // This compares each file's bytes and modification time and the set of files, so a write,
        // a touched time or a stray "-wal" or "-shm" in the backup fails it.
        EXPECT_EQ(snapshot(folder), before) << "the backup's files keep their bytes and times, and gain none";
        EXPECT_TRUE(noCopyLeft());
    }
}

TEST_F(DatabaseWithLogTest, WithoutALogEntryTheDatabaseIsReadAsItIs)
{
    for (const LoggedCase& each : loggedCases()) {
        SCOPED_TRACE(each.name);
        // Without a log entry only the older rows can appear, so the texts must equal the case's
        // older list.
        auto run = scan(makeBackup(each, std::string(each.name) + "-alone", false));
        EXPECT_EQ(run->result(), 0);
        EXPECT_EQ(sorted(each.found(run->results())), sorted(each.older));
        EXPECT_TRUE(run->unreadDatabases().empty());
    }
}

// A log is as untrusted as the rest of the backup: SQLite takes only the frames whose checksums
// hold, so garbage and a cut-off log give the rows of the main file.
TEST_F(DatabaseWithLogTest, AHostileLogGivesTheRowsOfTheMainFile)
{
    const LoggedCase messages = loggedCases().front();
    // Builds the real log once, the same way makeBackup does, so the cases below can cut or damage
    // it.
    const std::string realLog = [&] {
        messages.write(temp / "probe-before", false);
        messages.write(temp / "probe-after", true);
        return loggedDatabase(temp / "probe-before", temp / "probe-after").log;
    }();
    struct Case
    {
        const char* name;
        std::string log;
        std::vector<std::string> texts;
    };
    std::string flipped = realLog;
    // XOR with a nonzero mask changes the middle byte whatever it held, so the frame covering it
    // no longer matches its checksum.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    // The lengths follow the SQLite log format: 32 bytes is the log header alone, and 32 + 24 adds
    // one frame header with no page after it. Every damaged form must give only the older rows,
    // and only the whole log gives the newer ones.
    const Case cases[] = {
        {"garbage", std::string(10000, '\x7f'), messages.older},
        {"header only", realLog.substr(0, 32), messages.older},
        {"cut in its first frame", realLog.substr(0, realLog.size() / 2), messages.older},
        {"a flipped byte", flipped, messages.older},
        {"a frame header and no page", realLog.substr(0, 32 + 24), messages.older},
        {"whole", realLog, messages.newer},
    };
    // A new number for each case keeps every backup in its own folder.
    int number = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto run = scan(makeBackup(messages, "hostile" + std::to_string(number++), true, each.log));
        EXPECT_EQ(run->result(), 0);
        EXPECT_EQ(sorted(messageTexts(run->results())), sorted(each.texts));
        EXPECT_TRUE(run->unreadDatabases().empty());
        EXPECT_TRUE(noCopyLeft());
    }
}

TEST_F(DatabaseWithLogTest, ALogBeyondTheReadLimitIsLeftOutAndNamedUnread)
{
    const LoggedCase messages = loggedCases().front();
    ReadLimits limits;
    // At 2048 bytes the log cannot be read, so the database is read without it.
    limits.bytes = 2048; // the log holds at least one 4 KiB page
    auto run = scan(makeBackup(messages, "limited", true), limits);
    EXPECT_EQ(sorted(messageTexts(run->results())), sorted(messages.older)) << "read without its log";
    // The carving of the deleted rows then passes so small a limit too, and says so.
    const std::vector<DatabaseReading> unread = run->unreadDatabases();
    // There are two entries in order: the log, refused first, then the main file, whose
    // deleted-row carving also hits the limit. Both report result::ReadLimitReached.
    ASSERT_EQ(unread.size(), 2u);
    EXPECT_EQ(unread[0].kind, ItemKind::Messages);
    EXPECT_EQ(unread[0].file, "HomeDomain/Library/SMS/sms.db-wal");
    EXPECT_EQ(unread[0].result, result::ReadLimitReached);
    EXPECT_EQ(unread[1].file, "HomeDomain/Library/SMS/sms.db");
    EXPECT_EQ(unread[1].result, result::ReadLimitReached);
    EXPECT_TRUE(noCopyLeft());
}

// A phone deletes a message and the backup is taken before SQLite checkpoints: the log's newest
// page no longer holds it, but the main file and the log's older frames still do. The scan reads
// the private copy with its log, so the message is recovered as deleted rather than lost.
TEST_F(DatabaseWithLogTest, AMessageDeletedInTheLogIsRecoveredAsDeleted)
{
    const LoggedCase messages = loggedCases().front();
    const std::string path = temp / "deleted-in-log.db";
    // Writes the full database with both rows, then deletes row 2 through the log only, so the
    // main file still holds it and the log's newest page does not.
    messages.write(path, true);
    changeInLog(path, "", "DELETE FROM message WHERE ROWID = 2;");
    BackupBuilder backup(temp / "root/deleted-in-log", ManifestFormat::Database);
    backup.addFile(messages.domain, messages.path, readFile(path));
    // The log SQLite made beside the database goes into the backup under the matching "-wal" name.
    backup.addFile(messages.domain, std::string(messages.path) + "-wal", readFile(path + "-wal"));
    backup.write();

    auto run = scan(backup.folder());
    EXPECT_EQ(run->result(), 0);
    std::vector<std::string> live;
    std::vector<std::string> deleted;
    for (const auto& [key, conversation] : run->results().conversations) {
        for (const MessageRecord& message : conversation) {
            (message.isDeleted != 0 ? deleted : live).push_back(message.text);
            if (message.isDeleted != 0) {
                EXPECT_NE(message.deletedSource, DeletedSource::None);
            }
        }
    }
    EXPECT_EQ(live, std::vector<std::string>({"checkpointed"}));
    EXPECT_EQ(deleted, std::vector<std::string>({"only in the log"}));
    EXPECT_TRUE(noCopyLeft());
}

// Each file holds distinct text so a copy can be matched to its source, and the sources can be
// checked unchanged afterwards. The members that follow temp are initialised after it, so their
// paths are built from its folder.
class PrivateCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeFile(temp / "backup/database", "main file");
        writeFile(temp / "backup/log", "log file");
    }

    TempFolder temp;
    std::string database = temp / "backup/database";
    std::string log = temp / "backup/log";
    std::string work = temp / "work";
};

// A process killed while it read a database with its log leaves the copies behind; the next
// start removes them, but never the copy of an instance that is still running.
TEST(AbandonedCopies, OnlyCopiesOfEndedProcessesAreRemoved)
{
    TempFolder work;
    // The child exits at once, so its pid names a process that has ended. waitpid reaps it before
    // the folders are made.
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const std::string running = std::to_string(::getpid());
    // The names cover three cases: a copy of the ended process, a copy of this running process,
    // and a name that carries no pid.
    for (const std::string& name : {"logged-" + std::to_string(ended) + "-aB3dE6",
                                    "logged-" + running + "-aB3dE6", std::string("logged-aB3dE6")}) {
        std::filesystem::create_directories(work / (name + "/inner"));
        writeFile(work / (name + "/database"), "copy");
    }
    // A plain file with the ended pid's prefix must stay, since only folders are removed.
    writeFile(work / ("logged-" + std::to_string(ended) + "-file"), "not a folder");

    DatabaseWithLog::removeAbandonedCopies(work.path());
    EXPECT_FALSE(std::filesystem::exists(work / ("logged-" + std::to_string(ended) + "-aB3dE6")));
    EXPECT_TRUE(std::filesystem::exists(work / ("logged-" + running + "-aB3dE6/database")));
    EXPECT_TRUE(std::filesystem::exists(work / "logged-aB3dE6/database")) << "not named by a process";
    EXPECT_TRUE(std::filesystem::exists(work / ("logged-" + std::to_string(ended) + "-file")));
}

TEST_F(PrivateCopyTest, CopiesBothUnderMatchingNamesInAPrivateFolderAndRemovesThem)
{
    std::string copy;
    {
        // The copy exists only while this object lives; leaving the block must remove it.
        const DatabaseWithLog logged(database, log, work);
        EXPECT_EQ(logged.logResult(), 0);
        copy = logged.path();
        EXPECT_NE(copy, database);
        // The log copy takes the copy's path plus "-wal", the name SQLite looks for beside a
        // database.
        EXPECT_EQ(logged.logPath(), copy + "-wal");
        EXPECT_EQ(readFile(copy), "main file");
        EXPECT_EQ(readFile(copy + "-wal"), "log file");
        const fs::path folder = fs::path(copy).parent_path();
        EXPECT_EQ(folder.parent_path(), fs::path(work));
        struct stat info = {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        // The permission bits must be exactly 0700, so only the owner can reach the copies.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // A file the object did not make is added, to show the folder is removed with everything
        // in it.
        writeFile(copy + "-shm", "what SQLite leaves");
    }
    EXPECT_FALSE(fs::exists(fs::path(copy).parent_path())) << "the folder goes with everything in it";
    EXPECT_EQ(readFile(database), "main file");
    EXPECT_EQ(readFile(log), "log file");
}

TEST_F(PrivateCopyTest, ALogThatCannotBeUsedLeavesTheDatabaseAsItIs)
{
    // These are the inputs for the cases below: an empty file, a file where the work folder's
    // parent should be, and a symlink to the real log.
    writeFile(temp / "empty", "");
    writeFile(temp / "in-the-way", "a file where the work folder should be");
    fs::create_symlink(log, temp / "link");
    struct Case
    {
        const char* name;
        std::string log;
        std::string work;
        bool stop = false;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"no log", "", work, false, 0},
        {"a log the backup lacks", temp / "missing", work, false, 0},
        {"an empty log", temp / "empty", work, false, 0},
        {"a link", temp / "link", work, false, ELOOP},
        {"no work folder to be had", log, temp / "in-the-way/work", false, ENOTDIR},
        {"a stop", log, work, true, result::Stopped},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ReadStop stop;
        if (each.stop) {
            stop.stop();
        }
        // The scope puts this stop in force while DatabaseWithLog is built, so the "a stop" case
        // is refused before any copy is made.
        const ReadScope scope(&stop);
        {
            const DatabaseWithLog logged(database, each.log, each.work);
            EXPECT_EQ(logged.logResult(), each.expected);
            EXPECT_EQ(logged.path(), database);
            EXPECT_EQ(logged.logPath(), "");
        }
        // Whatever the case, the work folder must be absent or empty once the object is gone.
        EXPECT_TRUE(!fs::exists(work) || fs::is_empty(work)) << "nothing left behind";
    }
}

TEST_F(PrivateCopyTest, ALogLongerThanTheByteLimitIsRefused)
{
    ReadLimits limits;
    // "log file" is 8 bytes, over the 4-byte limit, so the log is refused and nothing is copied;
    // the work folder is never even created.
    limits.bytes = 4;
    const ReadScope scope(nullptr, limits);
    const DatabaseWithLog logged(database, log, work);
    EXPECT_EQ(logged.logResult(), result::ReadLimitReached);
    EXPECT_EQ(logged.path(), database);
    EXPECT_FALSE(fs::exists(work));
}

} // namespace
} // namespace lumidex
