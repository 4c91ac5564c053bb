// How reading a backup's databases is bounded and stopped. A backup is untrusted: a view over an
// endless query or rows of gigabytes must end the reading of their category, never hang the scan
// or exhaust memory, and a stop must reach a statement that is running. A ReadScope installs a
// stop and limits on the calling thread; every BackupDatabase statement run on that thread while
// the scope lives counts against them, so the readers need no extra parameters.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

struct sqlite3;

namespace lumidex {

// What one scope (one category of a scan) may read. The defaults lie far above what real
// backups need: the benchmark's 500,000 messages take 9.5 million VM steps, 505,000 rows and
// 57 MiB (bench/RecordReadersBench.cpp prints the figures), so the budget would hold some hundred
// million messages and the row and byte caps about ten million; only hostile or broken databases
// reach them. The rows and bytes bound what a category keeps in memory.
struct ReadLimits
{
    std::uint64_t vmSteps = 2'000'000'000;  // SQLite VM steps of all the scope's statements
    std::uint64_t rows = 10'000'000;        // rows handed to the readers
    std::uint64_t bytes = 1ull << 30;       // bytes of column text handed to the readers
    std::uint64_t valueBytes = 64ull << 20; // the longest single text or blob
};

// The stop of one scan, shared by its worker and whoever stops it (any thread). Connections are
// registered only while a statement runs on them, under the lock that stop() takes, so a stop
// never interrupts a connection that has been closed.
class ReadStop
{
public:
    ReadStop() = default;
    ReadStop(const ReadStop&) = delete;
    ReadStop& operator=(const ReadStop&) = delete;

    // Marks the scan stopped and interrupts every statement running under it. Statements that
    // start later end at their first progress check.
    void stop();
    bool isStopped() const { return m_stopped.load(); }

    // Keeps `connection` registered while it lives: stop() interrupts it in that time.
    class Running
    {
    public:
        Running(ReadStop* stop, sqlite3* connection);
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        ReadStop* m_stop;
        sqlite3* m_connection;
    };

private:
    std::atomic<bool> m_stopped {false};
    std::mutex m_lock;
    std::vector<sqlite3*> m_running;
};

// Installs a stop (may be null) and limits on the calling thread until it goes out of scope;
// the scope it covers keeps its own counts. Scopes nest: the innermost one holds.
class ReadScope
{
public:
    explicit ReadScope(ReadStop* stop = nullptr, const ReadLimits& limits = {});
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

    // The innermost scope of the calling thread, or null.
    static ReadScope* current();

    bool stopRequested() const { return m_stop && m_stop->isStopped(); }
    bool limitReached() const { return m_limitReached; }
    ReadStop* stop() const { return m_stop; }
    const ReadLimits& limits() const { return m_limits; }

    // Count what a statement used; false (and the limit marked reached) once a limit is passed.
    bool countSteps(std::uint64_t steps);
    bool countRow(std::uint64_t bytes);
    void markLimitReached() { m_limitReached = true; }

    std::uint64_t stepsUsed() const { return m_steps; }
    std::uint64_t rowsUsed() const { return m_rows; }
    std::uint64_t bytesUsed() const { return m_bytes; }

private:
    ReadStop* m_stop;
    ReadLimits m_limits;
    ReadScope* m_outer;
    std::uint64_t m_steps = 0;
    std::uint64_t m_rows = 0;
    std::uint64_t m_bytes = 0;
    bool m_limitReached = false;
};

} // namespace lumidex
