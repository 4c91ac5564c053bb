// Statement columns: 0 text, 1 whether the row was sent, 2 the UTC date text, 3 ROWID, 4 address.
// madrid_flags values seen in iOS 5 databases: 12289, 4097 and 77825 received; 36869, 45061,
// 102405 and 32773 (a failed send) sent, which all have bit 0x8000. flags: 2 received, 3 sent,
// 33, 35 and 131 failed or refused sends.
#include "records/OldMessageTable.h"

#include "records/ColumnValues.h"
#include "records/DateText.h"
#include "records/TableColumns.h"

#include <limits>
#include <map>
#include <string>
#include <string_view>

namespace lumidex {

namespace {

// The text of an MMS: its text/plain parts in part order, one a line.
std::string piecesText(BackupDatabase& database)
{
    const TableColumns pieces(database, "msg_pieces");
    if (!pieces.has("message_id") || !pieces.has("data") || !pieces.has("content_type")) {
        return "NULL";
    }
    const std::string order = pieces.has("part_id") ? "p.part_id, p.ROWID" : "p.ROWID";
    return "(SELECT group_concat(t, char(10)) FROM (SELECT CAST(p.data AS TEXT) AS t FROM msg_pieces AS p "
           "WHERE p.message_id = m.ROWID AND p.content_type = 'text/plain' AND length(p.data) > 0 ORDER BY " +
        order + "))";
}

std::string statement(BackupDatabase& database, const TableColumns& message)
{
    const bool madrid = message.has("is_madrid");
    const std::string isMadrid = madrid ? "(m.is_madrid = 1)" : "0";
    const std::string madridHandle = message.has("madrid_handle") ? "NULLIF(m.madrid_handle, '')" : "NULL";
    const std::string madridSent = message.has("madrid_flags") ? "((m.madrid_flags & 32768) <> 0)" : "0";
    const std::string text = message.has("text") ? "NULLIF(m.text, '')" : "NULL";
    const std::string date = message.has("date") ? "m.date" : "NULL";
    return "SELECT COALESCE(" + text + ", " + piecesText(database) + "), CASE WHEN " + isMadrid + " THEN " +
        madridSent + " ELSE ((m.flags & 1) <> 0) END, CASE WHEN " + isMadrid + " THEN datetime(" + date +
        " + 978307200, 'unixepoch') ELSE datetime(" + date +
        ", 'unixepoch') END, m.ROWID, COALESCE(NULLIF(m.address, ''), " + madridHandle +
        ", '') FROM message AS m ORDER BY m.ROWID;";
}

} // namespace

bool hasAddressMessageTable(BackupDatabase& database)
{
    // One small probe: the column lists of newer message tables are long, and every byte read
    // counts against the category's read limit.
    bool address = false;
    bool flags = false;
    bool newer = false;
    database.exec(
        "SELECT lower(name) FROM pragma_table_info('message') WHERE lower(name) IN ('address', "
        "'flags', 'handle_id') UNION ALL SELECT 'handle' FROM sqlite_master WHERE type = 'table' AND "
        "lower(name) = 'handle';",
        [&](int columnCount, char** values, char**) {
            const std::string_view name = columnCount > 0 && values[0] ? values[0] : "";
            address = address || name == "address";
            flags = flags || name == "flags";
            newer = newer || name == "handle_id" || name == "handle";
            return 0;
        });
    return address && flags && !newer;
}

std::int32_t readAddressMessages(BackupDatabase& database, std::vector<MessageRecord>& messages)
{
    const std::size_t first = messages.size();
    const TableColumns message(database, "message");
    const std::int32_t read = statementResult(
        database.exec(statement(database, message), [&messages](int columnCount, char** values, char**) {
            if (columnCount < 5 || !values[0] || values[0][0] == '\0') {
                return 0;
            }
            MessageRecord& record = messages.emplace_back();
            record.text = columnText(values[0]);
            record.isFromMe = columnInteger(values[1]) != 0 ? 1 : 0;
            record.dateText = localDateTextOfSqlColumn(values[2]);
            record.rowId = columnInteger(values[3]);
            record.handle = columnText(values[4]);
            return 0;
        }));
    // One key per address, the same on every reading of the same database.
    std::map<std::string, std::int32_t> keys;
    for (std::size_t index = first; index < messages.size(); ++index) {
        keys.emplace(messages[index].handle, 0);
    }
    std::int32_t next = 1;
    for (auto& [address, key] : keys) {
        key = next;
        if (next < std::numeric_limits<std::int32_t>::max()) {
            ++next;
        }
    }
    for (std::size_t index = first; index < messages.size(); ++index) {
        messages[index].handleId = keys[messages[index].handle];
    }
    return read;
}

} // namespace lumidex
