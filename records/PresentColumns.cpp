// The columns come from pragma_table_info, run through the same bounded exec as the statements.
#include "records/PresentColumns.h"

#include <set>

namespace lumidex {

namespace {

std::string upperAscii(std::string_view text)
{
    std::string upper(text);
    for (char& character : upper) {
        if (character >= 'a' && character <= 'z') {
            character = static_cast<char>(character - 'a' + 'A');
        }
    }
    return upper;
}

} // namespace

std::string statementOverPresentColumns(BackupDatabase& database, std::string_view table,
                                        std::span<const SelectedColumn> columns)
{
    // The table names are the readers' own constants, never text from a backup.
    const std::string query = "SELECT name FROM pragma_table_info('" + std::string(table) + "');";
    std::set<std::string> present;
    if (database.exec(query, [&present](int columnCount, char** values, char**) {
            if (columnCount > 0 && values[0]) {
                present.insert(upperAscii(values[0]));
            }
            return 0;
        }) != 0) {
        return {};
    }
    std::string statement = "SELECT ";
    bool anyMissing = false;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        const SelectedColumn& column = columns[index];
        const bool found = present.contains(upperAscii(column.name));
        if (!found && !column.optional) {
            return {};
        }
        anyMissing = anyMissing || !found;
        statement += index == 0 ? "" : ", ";
        statement += found ? std::string(column.name) : "NULL";
    }
    if (!anyMissing) {
        return {};
    }
    return statement + " FROM " + std::string(table) + ";";
}

} // namespace lumidex
