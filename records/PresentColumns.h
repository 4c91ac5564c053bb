// Statements rebuilt from the columns a table really has. Other versions of an app write stores
// whose tables lack a column that a reader's statement names; the statement then fails whole,
// and a category would lose every row for the want of one field.
#pragma once

#include "records/BackupDatabase.h"

#include <span>
#include <string>
#include <string_view>

namespace lumidex {

// One column of a statement, in its position. A required column is one the reader cannot do
// without (the key its keep-test reads); an optional one only fills a field.
struct SelectedColumn
{
    std::string_view name;
    bool optional = false;
};

// "SELECT <columns> FROM <table>;" with NULL in place of every optional column that the table
// lacks, so that each column keeps its position for the row callback. Column names are matched
// without regard to letter case, as SQLite does. Empty when the table or one of its required
// columns is missing, when the table has every column (a failure of the statement then has
// another cause, such as damage), or when its columns cannot be read.
std::string statementOverPresentColumns(BackupDatabase& database, std::string_view table,
                                        std::span<const SelectedColumn> columns);

} // namespace lumidex
