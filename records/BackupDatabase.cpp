// Read-only, immutable access to the SQLite files of a backup. Every statement runs with a
// progress handler that answers the scope's stop and counts VM steps against its budget, with a
// row callback that counts rows and bytes, and with SQLite's own cap on the length of a value.
#include "records/BackupDatabase.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/ResultCodes.h"
#include "records/ReadControl.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

namespace lumidex {

namespace {

bool isUnreservedUriCharacter(unsigned char character)
{
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
        (character >= '0' && character <= '9') || character == '-' || character == '.' || character == '_' ||
        character == '~' || character == '/';
}

// VM steps between two progress checks: rare enough to cost nothing measurable, often enough
// that a stop or a spent budget ends a statement within microseconds.
constexpr int stepsPerCheck = 1000;

// The most SQLite may hold in the whole process (set once, unless the program set its own): the
// last guard should a statement grow SQLite's own memory, sorting or materialising endless rows,
// say, faster than the step budget runs out. Real statements need a few MiB of page cache.
constexpr sqlite3_int64 sqliteHeapLimit = 512ll << 20;

struct RunningStatement
{
    ReadScope& scope;
    const BackupDatabase::RowCallback* onRow = nullptr;
};

int checkProgress(void* context)
{
    ReadScope& scope = static_cast<RunningStatement*>(context)->scope;
    if (scope.stopRequested() || !scope.countSteps(stepsPerCheck)) {
        return 1;
    }
    return 0;
}

int forwardRow(void* context, int columnCount, char** values, char** names)
{
    const auto& running = *static_cast<RunningStatement*>(context);
    std::uint64_t bytes = 0;
    for (int column = 0; column < columnCount; ++column) {
        if (values[column]) {
            bytes += std::strlen(values[column]);
        }
    }
    if (!running.scope.countRow(bytes)) {
        return 1;
    }
    return (*running.onRow)(columnCount, values, names);
}

void limitSqliteHeapOnce()
{
    static const bool limited = [] {
        if (sqlite3_hard_heap_limit64(-1) == 0) {
            sqlite3_hard_heap_limit64(sqliteHeapLimit);
        }
        return true;
    }();
    static_cast<void>(limited);
}

thread_local LogReplayScope* innermostLogReplay = nullptr;

} // namespace

LogReplayScope::LogReplayScope(std::string copyPath)
    : m_path(std::move(copyPath))
    , m_outer(innermostLogReplay)
{
    innermostLogReplay = this;
}

LogReplayScope::~LogReplayScope()
{
    innermostLogReplay = m_outer;
}

bool LogReplayScope::covers(const std::string& path)
{
    for (const LogReplayScope* scope = innermostLogReplay; scope; scope = scope->m_outer) {
        if (scope->m_path == path) {
            return true;
        }
    }
    return false;
}

std::string readOnlyDatabaseUri(const std::string& path)
{
    std::string uri = immutableDatabaseUri(path);
    uri.resize(uri.size() - std::string_view("immutable=1").size());
    return uri + "mode=ro";
}

std::string immutableDatabaseUri(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    const std::string fullPath = error ? path : absolute.string();

    std::string uri = "file://";
    if (fullPath.empty() || fullPath.front() != '/') {
        uri += '/';
    }
    for (const char character : fullPath) {
        const auto byte = static_cast<unsigned char>(character);
        if (isUnreservedUriCharacter(byte)) {
            uri += character;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            uri += escaped;
        }
    }
    uri += "?immutable=1";
    return uri;
}

BackupDatabase::~BackupDatabase()
{
    close();
}

std::int32_t BackupDatabase::open(const std::string& path)
{
    close();
    if (path.empty()) {
        return SQLITE_CANTOPEN;
    }
    // A link in a backup could make any database of the computer pass for the backup's own.
    if (platform::isSymbolicLink(path)) {
        return ELOOP;
    }
    // SQLite would block opening a FIFO and happily open a device node; only a regular file can
    // be a database of a backup.
    if (platform::pathExists(path) && !platform::isRegularFile(path)) {
        return SQLITE_CANTOPEN;
    }
    limitSqliteHeapOnce();
    const std::string uri =
        LogReplayScope::covers(path) ? readOnlyDatabaseUri(path) : immutableDatabaseUri(path);
    // Without the connection's mutex, which serialized mode takes for every column of every row:
    // a connection is used only by the thread that opened it, and a stop from another thread
    // only interrupts it, which takes no lock.
    const int result = sqlite3_open_v2(
        uri.c_str(), &m_handle,
        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        close();
        return result;
    }
    return result;
}

std::int32_t BackupDatabase::exec(const std::string& sql, const RowCallback& onRow)
{
    if (!m_handle) {
        return SQLITE_MISUSE;
    }
    std::optional<ReadScope> ownScope;
    ReadScope* scope = ReadScope::current();
    if (!scope) {
        scope = &ownScope.emplace();
    }
    if (scope->stopRequested()) {
        return result::Stopped;
    }
    if (scope->limitReached()) {
        return result::ReadLimitReached;
    }
    // A longer text or blob ends the statement with SQLITE_TOOBIG before it is made. Temporary
    // tables live in memory (a no-op after the first statement), so that the sorts and DISTINCTs
    // of a hostile database grow where the heap limit ends them, not in temporary files.
    const auto valueBytes = static_cast<int>(std::min<std::uint64_t>(scope->limits().valueBytes, INT_MAX));
    sqlite3_limit(m_handle, SQLITE_LIMIT_LENGTH, valueBytes);
    sqlite3_exec(m_handle, "PRAGMA temp_store=MEMORY;", nullptr, nullptr, nullptr);

    RunningStatement running {*scope, onRow ? &onRow : nullptr};
    int result = SQLITE_OK;
    {
        const ReadStop::Running registered(scope->stop(), m_handle);
        sqlite3_progress_handler(m_handle, stepsPerCheck, checkProgress, &running);
        char* errorText = nullptr;
        result = sqlite3_exec(m_handle, sql.c_str(), onRow ? forwardRow : nullptr, &running, &errorText);
        sqlite3_free(errorText);
        sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
    }
    if (result == SQLITE_OK) {
        return result;
    }
    if (scope->stopRequested()) {
        return result::Stopped;
    }
    if (result == SQLITE_TOOBIG || result == SQLITE_NOMEM) {
        scope->markLimitReached();
    }
    if (scope->limitReached()) {
        return result::ReadLimitReached;
    }
    // SQLite's internal-error code has the value of result::Stopped; it is a failure like any other.
    return result == SQLITE_INTERNAL ? SQLITE_ERROR : result;
}

std::int32_t statementResult(std::int32_t execResult)
{
    return execResult == result::Success || endsReading(execResult) ? execResult : result::SqlFailed;
}

bool endsReading(std::int32_t result)
{
    return result == result::Stopped || result == result::ReadLimitReached;
}

void BackupDatabase::close()
{
    if (m_handle) {
        sqlite3_close(m_handle);
        m_handle = nullptr;
    }
}

} // namespace lumidex
