// The record readers on a large benchmark backup (mkbackup --messages ... --whatsapp ...).
// Each case reports rows per second and the peak resident memory of the process next to the
// time that the sqlite3 shell takes for the same statements on the same files with its output
// going to /dev/null. Both times are CPU times; `vs_shell` is the reader's over the shell's
// (target: below 2). Each case also prints what the reader's statements used of the read limits
// (SQLite VM steps, rows and bytes handed over; the defaults of records/ReadControl.h must lie
// far above them) and the heap that its result holds.
// Run one reader per process (scripts/run-bench does) so each peak is its own.
//
//   records_bench BACKUP_FOLDER [benchmark options]
#include "bench/BenchSupport.h"
#include "bench/BuiltStatements.h"
#include "records/BackupDatabase.h"
#include "records/CallHistoryReader.h"
#include "records/ContactReader.h"
#include "records/MessageReader.h"
#include "records/NoteReader.h"
#include "records/ReadControl.h"
#include "records/ReaderStatements.h"
#include "records/TypedStreamText.h"
#include "records/WhatsAppReader.h"
#include "store/Manifest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

using namespace lumidex::bench;

double baselineMiB = 0;
std::string backupFolder;

std::string databasePath(const std::string& domainPath)
{
    return lumidex::hashedFilePath(backupFolder, lumidex::sha1Hex(domainPath), false, true);
}

// Runs `read` (which reads into a result it keeps and returns the number of rows) in every
// iteration, then `discard` (which frees that result) outside the timed part, and sets the
// counters.
void measure(benchmark::State& state, const std::vector<std::pair<std::string, const char*>>& statements,
             const std::function<std::size_t()>& read, const std::function<void()>& discard)
{
    const double shell = shellSecondsFor(statements);
    std::size_t rows = 0;
    double readerSeconds = 0;
    double resultMiB = 0;
    double steps = 0;
    double rowsRead = 0;
    double bytesRead = 0;
    for (auto _ : state) {
        const double heapBefore = heapInUseMiB();
        const double started = processCpuSeconds();
        {
            const lumidex::ReadScope scope;
            rows = read();
            steps = static_cast<double>(scope.stepsUsed());
            rowsRead = static_cast<double>(scope.rowsUsed());
            bytesRead = static_cast<double>(scope.bytesUsed());
        }
        readerSeconds += processCpuSeconds() - started;
        state.PauseTiming();
        resultMiB = heapInUseMiB() - heapBefore;
        discard();
        state.ResumeTiming();
    }
    if (rows == 0) {
        state.SkipWithError("the reader produced no rows: is this a benchmark backup with databases?");
        return;
    }
    const double perRead = readerSeconds / static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["rows_per_second"] = static_cast<double>(rows) / perRead;
    state.counters["peak_rss_MiB"] = peakResidentMiB();
    state.counters["rss_before_MiB"] = baselineMiB;
    state.counters["reader_cpu_ms"] = perRead * 1000.0;
    state.counters["shell_cpu_ms"] = shell * 1000.0;
    state.counters["vs_shell"] = shell > 0 ? perRead / shell : 0;
    state.counters["result_MiB"] = resultMiB;
    state.counters["vm_steps"] = steps;
    state.counters["rows_read"] = rowsRead;
    state.counters["MiB_read"] = bytesRead / (1024.0 * 1024.0);
    // The largest share of a default limit that the reader used, in per mille.
    const lumidex::ReadLimits limits;
    state.counters["limit_use_permille"] = 1000.0 *
        std::max({steps / static_cast<double>(limits.vmSteps), rowsRead / static_cast<double>(limits.rows),
                  bytesRead / static_cast<double>(limits.bytes)});
}

template <typename Map>
std::size_t countRecords(const Map& map)
{
    std::size_t count = 0;
    for (const auto& [key, list] : map) {
        count += list.size();
    }
    return count;
}

const std::string smsDb = "HomeDomain-Library/SMS/sms.db";
const std::string addressBook = "HomeDomain-Library/AddressBook/AddressBook.sqlitedb";
const std::string callHistory = "HomeDomain-Library/CallHistoryDB/CallHistory.storedata";
const std::string notesDb = "HomeDomain-Library/Notes/notes.sqlite";
const std::string noteStore = "AppDomainGroup-group.com.apple.notes-NoteStore.sqlite";
const std::string chatStorage = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared-ChatStorage.sqlite";

// The attributedBody column of the messages without text, as the reader's statement hands it over.
constexpr const char* attributedBodies =
    "SELECT hex(attributedBody) FROM message WHERE coalesce(length(CAST(text AS TEXT)), 0) = 0 AND "
    "attributedBody IS NOT NULL;";

void registerReaders()
{
    namespace statements = lumidex::statements;
    benchmark::RegisterBenchmark("ReadMessages", [](benchmark::State& state) {
        const std::string messages = databasePath(smsDb);
        const std::string book = databasePath(addressBook);
        const std::string statement = lumidex::bench::messageStatementFor(messages);
        const std::string attachments = lumidex::bench::smsAttachmentStatementFor(messages);
        lumidex::ConversationMap conversations;
        measure(
            state,
            {{messages, statements::groupChatMembers},
             {messages, attachments.c_str()},
             {messages, statement.c_str()},
             {book, statements::addressBookNewer}},
            [&] {
                lumidex::readMessages({}, messages, book, conversations);
                return countRecords(conversations);
            },
            [&] { conversations.clear(); });
    })->Unit(benchmark::kMillisecond);
    // The texts kept in attributedBody alone: fetched as hex and decoded, as the reader does.
    benchmark::RegisterBenchmark("ReadAttributedBodies", [](benchmark::State& state) {
        const std::string messages = databasePath(smsDb);
        std::vector<std::string> texts;
        measure(
            state, {{messages, attributedBodies}},
            [&] {
                lumidex::BackupDatabase database;
                if (database.open(messages) == 0) {
                    database.exec(attributedBodies, [&texts](int columnCount, char** values, char**) {
                        if (columnCount > 0 && values[0]) {
                            texts.push_back(lumidex::attributedBodyText(values[0]));
                        }
                        return 0;
                    });
                }
                return texts.size();
            },
            [&] { texts.clear(); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadContacts", [](benchmark::State& state) {
        const std::string book = databasePath(addressBook);
        std::vector<lumidex::ContactRecord> contacts;
        measure(
            state, {{book, statements::addressBookNewer}, {book, statements::addressBookStoredValues}},
            [&] {
                lumidex::readContacts(book, contacts);
                return contacts.size();
            },
            [&] { contacts.clear(); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadCallHistory", [](benchmark::State& state) {
        const std::string calls = databasePath(callHistory);
        const std::string book = databasePath(addressBook);
        const std::string statement = lumidex::bench::callStatementFor(calls);
        std::vector<lumidex::CallRecord> list;
        measure(
            state, {{calls, statement.c_str()}, {book, statements::addressBookNewer}},
            [&] {
                lumidex::readCallHistory(calls, book, list);
                return list.size();
            },
            [&] { list.clear(); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadNotes", [](benchmark::State& state) {
        const std::string notes = databasePath(notesDb);
        std::vector<lumidex::NoteRecord> list;
        measure(
            state, {{notes, statements::notes}},
            [&] {
                lumidex::readNotes(notes, list);
                return list.size();
            },
            [&] { list.clear(); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadNoteStore", [](benchmark::State& state) {
        const std::string store = databasePath(noteStore);
        const std::string statement = lumidex::bench::noteStoreStatementFor(store);
        std::vector<lumidex::NoteRecord> list;
        measure(
            state, {{store, statement.c_str()}},
            [&] {
                lumidex::readNoteStore(store, list);
                return list.size();
            },
            [&] { list.clear(); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadWhatsAppChats", [](benchmark::State& state) {
        const std::string chats = databasePath(chatStorage);
        lumidex::WhatsAppChatMap map;
        measure(
            state,
            {{chats, statements::whatsAppSessions},
             {chats, statements::whatsAppMembers},
             {chats, statements::whatsAppMessages},
             {chats, statements::whatsAppMedia}},
            [&] {
                lumidex::readWhatsAppChats(chats, map);
                return countRecords(map);
            },
            [&] { map.clear(); });
    })->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: records_bench BACKUP_FOLDER [benchmark options]\n", stderr);
        return 2;
    }
    baselineMiB = peakResidentMiB();
    backupFolder = argv[1];
    registerReaders();
    argv[1] = argv[0];
    int remaining = argc - 1;
    benchmark::Initialize(&remaining, argv + 1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
