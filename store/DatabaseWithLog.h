// A database of the backup read together with its write-ahead log. iOS keeps its databases in WAL
// mode, and the newest rows may live only in "<database>-wal" until SQLite checkpoints it; a
// backup holds both files. The backup's own files are never opened with their log (SQLite would
// make a -shm file beside them): both are copied under matching names into a fresh private folder
// of the work folder, and the readers open that copy with the log replayed. The copy goes when
// this object does, whatever the reading did.
#pragma once

#include "records/BackupDatabase.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumidex {

class DatabaseWithLog
{
public:
    // `databasePath` is the backup's stored file of the database, `logPath` that of its log (empty
    // when the manifest names none: nothing is copied and the database is read as it is). The
    // copy is made on the calling thread, whose ReadScope (records/ReadControl.h) bounds it: a
    // log longer than the scope's byte limit is refused, and a stop ends the copy.
    DatabaseWithLog(const std::string& databasePath, const std::string& logPath,
                    const std::string& workFolder);
    ~DatabaseWithLog();
    DatabaseWithLog(const DatabaseWithLog&) = delete;
    DatabaseWithLog& operator=(const DatabaseWithLog&) = delete;

    // Removes the private copies in `workFolder` that a process left behind when it was killed
    // while reading: each copy's folder names the process that made it, and only folders of
    // this user whose process has ended are removed, so a copy in use by another running
    // instance stays.
    static void removeAbandonedCopies(const std::string& workFolder);

    // What the readers open on this thread: the private copy, whose log BackupDatabase then
    // replays, or the backup's own file when there is no log or it could not be copied.
    const std::string& path() const { return m_path; }
    // The copy of the log beside path(); empty when the database is read without a log.
    std::string logPath() const;

    // Writes the database as path() reads it into the new file `destination` (EEXIST when
    // something is there): with its log, the private copy takes the log's pages into itself as a
    // checkpoint would, and that one file is copied; without, the file is copied as it is.
    // Returns 0, the system's code, or result::SqlFailed when SQLite could not take the log in;
    // a copy that fails part way is removed.
    std::int32_t copyAsRead(const std::string& destination);

    // 0 when there is no log or it is read with the database; otherwise why it is not, and the
    // database is read without it: result::ReadLimitReached for a log beyond the read limit,
    // ENOSPC when the work folder lacks room for the copies, result::Stopped after a stop, ELOOP
    // for a log that cannot be reached, or the system's code of a failed copy.
    std::int32_t logResult() const { return m_logResult; }

private:
    std::int32_t copyBeside(const std::string& databasePath, const std::string& logPath,
                            const std::string& workFolder);
    void removeCopy();

    std::string m_path;
    std::string m_folder; // the private folder; empty when nothing was copied
    std::int32_t m_logResult = 0;
    std::optional<LogReplayScope> m_replay;
};

} // namespace lumidex
