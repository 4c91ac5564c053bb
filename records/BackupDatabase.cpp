// Read-only, immutable access to the SQLite files of a backup.
#include "records/BackupDatabase.h"

#include "platform/Files.h"
#include "platform/Folders.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace lumidex {

namespace {

bool isUnreservedUriCharacter(unsigned char character)
{
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
        (character >= '0' && character <= '9') || character == '-' || character == '.' || character == '_' ||
        character == '~' || character == '/';
}

int forwardRow(void* context, int columnCount, char** values, char** names)
{
    const auto& onRow = *static_cast<const BackupDatabase::RowCallback*>(context);
    return onRow(columnCount, values, names);
}

} // namespace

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
    const std::string uri = immutableDatabaseUri(path);
    const int result = sqlite3_open_v2(
        uri.c_str(), &m_handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (result != SQLITE_OK) {
        close();
    }
    return result;
}

std::int32_t BackupDatabase::exec(const std::string& sql, const RowCallback& onRow)
{
    if (!m_handle) {
        return SQLITE_MISUSE;
    }
    char* errorText = nullptr;
    const int result = sqlite3_exec(m_handle, sql.c_str(), onRow ? forwardRow : nullptr,
                                    const_cast<RowCallback*>(&onRow), &errorText);
    sqlite3_free(errorText);
    return result;
}

void BackupDatabase::close()
{
    if (m_handle) {
        sqlite3_close(m_handle);
        m_handle = nullptr;
    }
}

} // namespace lumidex
