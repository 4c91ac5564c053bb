// Preloaded into one scan by bench/scan-floor (LD_PRELOAD), it writes down what the scan asks of
// SQLite and which files it opens for a look at their start, into the file that
// LUMIDEX_FLOOR_LOG names: the floor of a scan is the sqlite3 shell running the same statements
// on the same databases and a small program reading the same starts.
#include <sqlite3.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>

namespace {

std::mutex logLock;

std::FILE* logFile()
{
    static std::FILE* const file = [] {
        const char* path = std::getenv("LUMIDEX_FLOOR_LOG");
        return path ? std::fopen(path, "we") : nullptr;
    }();
    return file;
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

// "S DATABASE", the statement, and a line ";" after it.
extern "C" int sqlite3_exec(sqlite3* database, const char* sql, int (*onRow)(void*, int, char**, char**),
                            void* context, char** error)
{
    using Exec = int (*)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**);
    static const Exec exec = next<Exec>("sqlite3_exec");
    if (std::FILE* file = logFile(); file && sql) {
        const std::lock_guard lock(logLock);
        const char* name = sqlite3_db_filename(database, "main");
        std::fprintf(file, "S %s\n%s\n;\n", name ? name : "", sql);
        std::fflush(file);
    }
    return exec(database, sql, onRow, context, error);
}

namespace {

// "F PATH" for every open made as the type checks make theirs: non-blocking, never through a link.
void noteFileStart(const char* path, int flags)
{
    if ((flags & O_NOFOLLOW) != 0 && (flags & O_NONBLOCK) != 0) {
        if (std::FILE* file = logFile()) {
            const std::lock_guard lock(logLock);
            std::fprintf(file, "F %s\n", path);
            std::fflush(file);
        }
    }
}

} // namespace

// With _FORTIFY_SOURCE an open whose flags are not known when compiling calls __open_2 instead.
extern "C" int __open_2(const char* path, int flags)
{
    using Open = int (*)(const char*, int);
    static const Open realOpen = next<Open>("__open_2");
    noteFileStart(path, flags);
    return realOpen(path, flags);
}

extern "C" int open(const char* path, int flags, ...)
{
    using Open = int (*)(const char*, int, ...);
    static const Open realOpen = next<Open>("open");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    noteFileStart(path, flags);
    return realOpen(path, flags, mode);
}
