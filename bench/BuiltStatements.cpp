/*
 * Builds, for one database file, the statement that the matching record reader would run, so the
 * sqlite3 shell can repeat that reader's work. Each function falls back to a fixed statement when
 * the database cannot be opened.
 */
#include "bench/BuiltStatements.h"

#include "records/BackupDatabase.h"
#include "records/MessageStatement.h"
#include "records/NoteStoreStatement.h"
#include "records/ReaderStatements.h"
#include "records/SmsAttachments.h"
#include "records/TableColumns.h"

namespace lumidex::bench {

std::string messageStatementFor(const std::string& path)
{
    BackupDatabase database;
    if (database.open(path) != 0) {
        return statements::messages;
    }
    return messageQuery(database).statement;
}

std::string smsAttachmentStatementFor(const std::string& path)
{
    BackupDatabase database;
    std::string statement;
    if (database.open(path) == 0) {
        smsAttachmentStatement(database, statement);
    }
    // Both a failed open and an empty statement lead to the placeholder.
    return statement.empty() ? "SELECT 1;" : statement;
}

std::string callStatementFor(const std::string& path)
{
    BackupDatabase database;
    if (database.open(path) != 0) {
        return statements::calls;
    }
    // The statement with the origin column is used only when ZCALLRECORD has ZORIGINATED.
    return TableColumns(database, "ZCALLRECORD").has("ZORIGINATED") ? statements::callsWithOrigin
                                                                    : statements::calls;
}

std::string noteStoreStatementFor(const std::string& path)
{
    BackupDatabase database;
    if (database.open(path) != 0) {
        return statements::noteStore;
    }
    return noteStoreStatement(database).text;
}

} // namespace lumidex::bench
