// The columns come from TableColumns, run through the same bounded exec as the statements.
#include "records/PresentColumns.h"

#include "records/TableColumns.h"

namespace lumidex {

std::string statementOverPresentColumns(BackupDatabase& database, std::string_view table,
                                        std::span<const SelectedColumn> columns)
{
    const TableColumns present(database, table);
    if (!present.tableExists()) {
        return {};
    }
    std::string statement = "SELECT ";
    bool anyMissing = false;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        const SelectedColumn& column = columns[index];
        const bool found = present.has(column.name);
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
