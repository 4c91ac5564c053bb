// A database file of a backup, opened so that reading it can never change the backup: read-only
// and immutable, so SQLite creates no journal, no -wal or -shm file, and no empty database when
// the file is missing. Only a private copy made beside its write-ahead log (LogReplayScope) is
// opened without immutable, so that SQLite replays the log. Statements run only through sqlite3_exec with a
// row callback, bounded by the calling thread's ReadScope (records/ReadControl.h) and stopped by its stop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct sqlite3;

namespace lumidex {

class BackupDatabase
{
public:
    // One row: column count, the column texts (a null pointer for NULL), the column names.
    // Return 0 to go on, anything else to abort the statement.
    using RowCallback = std::function<int(int columnCount, char** values, char** names)>;

    BackupDatabase() = default;
    ~BackupDatabase();
    BackupDatabase(const BackupDatabase&) = delete;
    BackupDatabase& operator=(const BackupDatabase&) = delete;

    // Opens the file. Returns 0, or SQLite's result code (for a missing file or an empty path
    // SQLITE_CANTOPEN); ELOOP when the path is a symbolic link, which is never followed.
    std::int32_t open(const std::string& path);

    // Runs the statement text, handing each row to the callback. Returns SQLite's result code
    // (0 when every statement ran to its end; SQLITE_ERROR for SQLite's internal error, whose
    // value is result::Stopped's), result::Stopped when the scope's stop ended it or came before
    // it, or result::ReadLimitReached when it passed a limit of the scope (steps, rows, bytes, the
    // length of one value, SQLite's memory) or the scope had already reached one. The rows
    // delivered before stay delivered. Without a scope on the thread the statement gets the
    // default limits of its own. The error text is freed here.
    std::int32_t exec(const std::string& sql, const RowCallback& onRow);

    void close();
    bool isOpen() const { return m_handle != nullptr; }

private:
    sqlite3* m_handle = nullptr;
};

// While it lives, BackupDatabase::open on the calling thread opens `copyPath` read-only but not
// immutable: SQLite then reads the write-ahead log beside it ("<copyPath>-wal") together with the
// database. Only for a private copy of the program's own, never for a file of the backup, since
// SQLite may create a -shm file beside it. Scopes nest; each covers its own path.
class LogReplayScope
{
public:
    explicit LogReplayScope(std::string copyPath);
    ~LogReplayScope();
    LogReplayScope(const LogReplayScope&) = delete;
    LogReplayScope& operator=(const LogReplayScope&) = delete;

    // Whether a scope of the calling thread covers `path`, compared as given.
    static bool covers(const std::string& path);

private:
    std::string m_path;
    LogReplayScope* m_outer;
};

// What a reader makes of exec's result: 0, a stop and a reached limit stay as they are, every
// other failure is result::SqlFailed.
std::int32_t statementResult(std::int32_t execResult);

// True for the results that end a category's reading: a stop, or a reached read limit.
bool endsReading(std::int32_t result);

// The "file:" URI that opens `path` read-only and immutable. Characters that have a meaning in
// a URI are percent-escaped; a relative path is made absolute first.
std::string immutableDatabaseUri(const std::string& path);

// The "file:" URI that opens `path` read-only, escaped as above, without immutable.
std::string readOnlyDatabaseUri(const std::string& path);

} // namespace lumidex
