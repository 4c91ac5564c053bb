// Carving deleted rows: a database of about 1 GiB with 30% of its pages on the free list, carved
// next to `cat` reading the same file, and optionally the full scan of a benchmark backup with
// carving on and off (LUMIDEX_CARVING=0). Prints the figures; the targets are carving at least
// half as fast as `cat` reads, and a scan with carving within 1.2 times the scan without.
//
//   carve_bench WORK_FOLDER [BACKUP_FOLDER]
//
// The database is written once into WORK_FOLDER (LUMIDEX_CARVE_BENCH_MIB sets its size).
#include "bench/BenchSupport.h"
#include "bench/WholeScan.h"
#include "sqlitepages/DeletedRowCarver.h"
#include "store/BackupReader.h"
#include "store/ScanRun.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace lumidex;
using namespace lumidex::bench;
using sqlitepages::ColumnKind;

// Rows of about 1.5 KiB, two to a page, so that the carved rows stay below the carver's cap.
constexpr int textBytes = 1500;
// Full scans with and without carving, alternated.
constexpr int scanRounds = 5;

bool execute(sqlite3* database, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "carve_bench: %s\n", error ? error : "SQLite failed");
        sqlite3_free(error);
        return false;
    }
    return true;
}

// Writes a message table of about `mebibytes` and deletes every row of three ranges out of ten,
// which puts their pages on the free list.
bool writeDatabase(const std::string& path, long mebibytes)
{
    std::filesystem::remove(path);
    sqlite3* database = nullptr;
    if (sqlite3_open(path.c_str(), &database) != SQLITE_OK) {
        sqlite3_close(database);
        return false;
    }
    const long rows = mebibytes * 1024 * 1024 / 2048;
    const std::string insert =
        "INSERT INTO message (text, date, is_from_me, handle_id) VALUES ('message ' || ?1 || "
        "printf('%.*c', " +
        std::to_string(textBytes) + ", '.'), 700000000 + ?1, ?1 % 2, ?1 % 50);";
    bool written = execute(database,
                           "PRAGMA secure_delete=OFF; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                           "CREATE TABLE message (ROWID INTEGER PRIMARY KEY, text TEXT, date INTEGER, "
                           "is_from_me INTEGER, handle_id INTEGER); BEGIN;");
    sqlite3_stmt* statement = nullptr;
    written = written && sqlite3_prepare_v2(database, insert.c_str(), -1, &statement, nullptr) == SQLITE_OK;
    for (long row = 1; written && row <= rows; ++row) {
        sqlite3_bind_int64(statement, 1, row);
        written = sqlite3_step(statement) == SQLITE_DONE && sqlite3_reset(statement) == SQLITE_OK;
    }
    sqlite3_finalize(statement);
    written = written && execute(database, "COMMIT; DELETE FROM message WHERE (ROWID / 1000) % 10 < 3;");
    sqlite3_close(database);
    return written;
}

struct Timing
{
    double wall = -1;
    double cpu = -1;
};

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of each figure on its own.
Timing median(const std::vector<Timing>& timings)
{
    const auto middle = [&timings](double Timing::*figure) {
        std::vector<double> values;
        for (const Timing& timing : timings) {
            values.push_back(timing.*figure);
        }
        return medianOf(std::move(values));
    };
    return {middle(&Timing::wall), middle(&Timing::cpu)};
}

// The first three figures of /proc/loadavg (1, 5 and 15 minutes), or "unknown".
std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(file >> one >> five >> fifteen)) {
        return "unknown";
    }
    return one + " " + five + " " + fifteen;
}

Timing catTiming(const std::string& path)
{
    const double start = wallSeconds();
    rusage usage {};
    if (!runQuietly({"cat", path}, usage)) {
        return {};
    }
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6;
    };
    return {wallSeconds() - start, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

double scanSeconds(const std::string& folder, bool carving)
{
    if (carving) {
        ::unsetenv("LUMIDEX_CARVING");
    } else {
        ::setenv("LUMIDEX_CARVING", "0", 1);
    }
    const std::string work = makeWorkFolder("carve-bench");
    if (work.empty()) {
        return -1;
    }
    BackupReader reader({work, std::string(work) + "/root", std::string(work) + "/tmp"});
    BackupSummary summary;
    if (reader.readBackupSummary(summary, folder) != 0) {
        return -1;
    }
    const double start = wallSeconds();
    scanWholeBackup(reader, summary);
    const double seconds = wallSeconds() - start;
    std::filesystem::remove_all(work);
    ::unsetenv("LUMIDEX_CARVING");
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fputs("usage: carve_bench WORK_FOLDER [BACKUP_FOLDER]\n", stderr);
        return 2;
    }
    const char* size = std::getenv("LUMIDEX_CARVE_BENCH_MIB");
    const long mebibytes = size ? std::atol(size) : 1024;
    std::filesystem::create_directories(argv[1]);
    const std::string path = std::string(argv[1]) + "/carve-" + std::to_string(mebibytes) + ".sqlite";
    if (!std::filesystem::exists(path)) {
        std::printf("Writing a %ld MiB database with 30%% of its rows deleted to %s\n", mebibytes,
                    path.c_str());
        if (!writeDatabase(path, mebibytes)) {
            return 1;
        }
    }
    const double fileMiB = static_cast<double>(std::filesystem::file_size(path)) / (1024 * 1024);
    const std::vector<sqlitepages::TableShape> tables {
        {"message",
         {ColumnKind::RowId, ColumnKind::Text, ColumnKind::Integer, ColumnKind::Integer, ColumnKind::Integer},
         5}};

    // Rounds of cat then carving, so that both meet the same cache and the same load from other
    // work; the medians are compared and the spread shown. The carving reads on a second thread,
    // so the load of the machine around the rounds is shown as well.
    constexpr int rounds = 5;
    std::printf("load average before: %s\n", loadAverage().c_str());
    std::vector<Timing> cats;
    std::vector<Timing> carvings;
    std::size_t rowCount = 0;
    for (int round = 0; round < rounds; ++round) {
        cats.push_back(catTiming(path));
        std::vector<sqlitepages::CarvedRow> rows;
        const double carveStart = wallSeconds();
        const double carveCpuStart = processCpuSeconds();
        sqlitepages::carveDeletedRows(path, tables, rows);
        carvings.push_back({wallSeconds() - carveStart, processCpuSeconds() - carveCpuStart});
        rowCount = rows.size();
        std::printf("round %d: cat %.0f ms wall, %.0f ms cpu; carving %.0f ms wall, %.0f ms cpu\n", round + 1,
                    cats.back().wall * 1000, cats.back().cpu * 1000, carvings.back().wall * 1000,
                    carvings.back().cpu * 1000);
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    const Timing cat = median(cats);
    const Timing carve = median(carvings);
    std::printf(
        "database %.0f MiB; medians: cat %.0f ms wall, %.0f ms cpu (%.0f MiB/s); carving %.0f ms wall, "
        "%.0f ms cpu (%.0f MiB/s), %zu rows\n",
        fileMiB, cat.wall * 1000, cat.cpu * 1000, fileMiB / cat.wall, carve.wall * 1000, carve.cpu * 1000,
        fileMiB / carve.wall, rowCount);
    // The target is on the wall figure; the summary counts the lines marked MISSED.
    const double throughput = cat.wall / carve.wall;
    std::printf("carving / cat throughput = %.2f wall, %.2f cpu (target at least 0.5: %s)\n", throughput,
                cat.cpu / carve.cpu, throughput >= 0.5 ? "met" : "MISSED");
    std::printf("peak memory %.1f MiB\n", peakResidentMiB());

    if (argc == 3) {
        // Alternated, so that a slow moment of the machine falls on both sides alike.
        std::vector<double> offs;
        std::vector<double> ons;
        for (int round = 0; round < scanRounds; ++round) {
            offs.push_back(scanSeconds(argv[2], false));
            ons.push_back(scanSeconds(argv[2], true));
            std::printf("scan round %d: %.0f ms without carving, %.0f ms with\n", round + 1,
                        offs.back() * 1000, ons.back() * 1000);
        }
        std::vector<double> ratios;
        for (int round = 0; round < scanRounds; ++round) {
            ratios.push_back(ons[round] / offs[round]);
        }
        std::sort(ratios.begin(), ratios.end());
        const double on = medianOf(ons);
        const double off = medianOf(offs);
        std::printf("full scan of %s: medians %.0f ms with carving, %.0f ms without\n", argv[2], on * 1000,
                    off * 1000);
        std::printf("scan with / without carving = %.2f (rounds %.2f to %.2f; target at most 1.2: %s)\n",
                    on / off, ratios.front(), ratios.back(), on / off <= 1.2 ? "met" : "MISSED");
    }
    return 0;
}
