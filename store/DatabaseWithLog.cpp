// The copies are plain byte copies in 1 MiB chunks, each bounded by the size its file had when it
// was opened, so a file that grows meanwhile cannot make the copy endless.
#include "store/DatabaseWithLog.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "platform/ResultCodes.h"
#include "platform/Volumes.h"
#include "records/ReadControl.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace lumidex {

namespace {

constexpr std::size_t copyChunkBytes = 1 << 20;
// "logged-<process id>-XXXXXX": the id tells a copy in use from one a killed process left.
constexpr std::string_view copyFolderPrefix = "logged-";
constexpr const char* copyName = "database";

// Room that SQLite needs beside the copies: the -shm index it builds from the log (a few bytes a
// frame), and a margin so that the copies never take the volume's last bytes.
std::uint64_t roomNeeded(std::uint64_t databaseBytes, std::uint64_t logBytes)
{
    return databaseBytes + logBytes + logBytes / 16 + (std::uint64_t {1} << 20);
}

bool stopRequested()
{
    const ReadScope* scope = ReadScope::current();
    return scope && scope->stopRequested();
}

std::uint64_t logLimit()
{
    const ReadScope* scope = ReadScope::current();
    return scope ? scope->limits().bytes : ReadLimits {}.bytes;
}

// Copies `source` (never through a link) into the new file `destination`. Returns 0, the
// system's code, or result::Stopped.
std::int32_t copyInChunks(platform::InputFile& source, const std::string& destination)
{
    platform::OutputFile output;
    if (const std::int32_t created = output.createNew(destination); created != 0) {
        return created;
    }
    std::vector<char> buffer(copyChunkBytes);
    std::uint64_t left = source.size();
    while (left > 0) {
        if (stopRequested()) {
            return result::Stopped;
        }
        std::size_t read = 0;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        if (const std::int32_t failed = source.readFully(buffer.data(), wanted, read); failed != 0) {
            return failed;
        }
        if (read == 0) {
            break; // the file shrank: what there is, is copied
        }
        if (const std::int32_t failed = output.write(buffer.data(), read); failed != 0) {
            return failed;
        }
        left -= read;
    }
    return output.close();
}

} // namespace

DatabaseWithLog::DatabaseWithLog(const std::string& databasePath, const std::string& logPath,
                                 const std::string& workFolder)
    : m_path(databasePath)
{
    if (logPath.empty()) {
        return;
    }
    m_logResult = copyBeside(databasePath, logPath, workFolder);
    if (m_logResult != 0) {
        removeCopy();
        m_path = databasePath;
        return;
    }
    if (!m_folder.empty()) {
        m_replay.emplace(m_path); // only ever the copy: the backup's own file stays immutable
    }
}

DatabaseWithLog::~DatabaseWithLog()
{
    m_replay.reset();
    removeCopy();
}

std::string DatabaseWithLog::logPath() const
{
    return m_replay ? m_path + "-wal" : std::string();
}

std::int32_t DatabaseWithLog::copyBeside(const std::string& databasePath, const std::string& logPath,
                                         const std::string& workFolder)
{
    platform::InputFile database;
    platform::InputFile log;
    // A database the backup lacks stays missing for its reader; a log it cannot reach is left out.
    if (database.open(databasePath, platform::LinkPolicy::Refuse) != 0) {
        return result::Success;
    }
    if (const std::int32_t opened = log.open(logPath, platform::LinkPolicy::Refuse); opened != 0) {
        return opened == ENOENT ? result::Success : opened;
    }
    if (log.size() == 0) {
        return result::Success; // an empty log holds nothing to replay
    }
    if (log.size() > logLimit()) {
        return result::ReadLimitReached;
    }
    if (const auto free = platform::freeBytes(workFolder);
        free && *free < roomNeeded(database.size(), log.size())) {
        return ENOSPC;
    }
    if (const std::int32_t created = platform::createFreshPrivateFolder(
            workFolder, std::string(copyFolderPrefix) + std::to_string(::getpid()) + "-", m_folder);
        created != 0) {
        return created;
    }
    const std::string copy = platform::joinPath(m_folder, copyName);
    if (const std::int32_t copied = copyInChunks(database, copy); copied != 0) {
        return copied;
    }
    if (const std::int32_t copied = copyInChunks(log, copy + "-wal"); copied != 0) {
        return copied;
    }
    m_path = copy;
    return result::Success;
}

std::int32_t DatabaseWithLog::copyAsRead(const std::string& destination)
{
    if (m_replay) {
        // Only the private copy is ever opened for writing; the backup's files stay as they are.
        sqlite3* connection = nullptr;
        int checkpointed = sqlite3_open_v2(m_path.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr);
        bool blocked = false;
        if (checkpointed == SQLITE_OK) {
            checkpointed = sqlite3_exec(
                connection, "PRAGMA wal_checkpoint(TRUNCATE);",
                [](void* busy, int columnCount, char** values, char**) {
                    *static_cast<bool*>(busy) =
                        columnCount > 0 && values[0] && std::string_view(values[0]) != "0";
                    return 0;
                },
                &blocked, nullptr);
        }
        sqlite3_close(connection);
        if (checkpointed != SQLITE_OK || blocked) {
            return result::SqlFailed;
        }
    }
    return platform::copyToNewFile(m_path, destination, platform::LinkPolicy::Refuse);
}

void DatabaseWithLog::removeAbandonedCopies(const std::string& workFolder)
{
    std::vector<platform::FolderEntry> entries;
    if (workFolder.empty() || platform::listFolder(workFolder, entries) != 0) {
        return;
    }
    for (const platform::FolderEntry& entry : entries) {
        const std::string_view name = entry.name;
        if (!entry.isFolder || !name.starts_with(copyFolderPrefix)) {
            continue;
        }
        const std::string_view rest = name.substr(copyFolderPrefix.size());
        const std::size_t digits = rest.find('-');
        int process = 0;
        if (digits == 0 || digits == std::string_view::npos || digits > 9 ||
            std::from_chars(rest.data(), rest.data() + digits, process).ptr != rest.data() + digits ||
            platform::processExists(process)) {
            continue;
        }
        const std::string folder = platform::joinPath(workFolder, entry.name);
        if (platform::isOwnFolder(folder)) {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        }
    }
}

void DatabaseWithLog::removeCopy()
{
    if (m_folder.empty()) {
        return;
    }
    // Only the folder made here, with what SQLite left in it (-shm); links in it are not followed.
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
    m_folder.clear();
}

} // namespace lumidex
