// Which columns a table of a backup's database really has. iOS changed its databases from one
// version to the next; a reader that needs a column beyond its first statement asks for the
// columns present and builds its statement from them, never from a version number.
#pragma once

#include "records/BackupDatabase.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumidex {

class TableColumns
{
public:
    // Reads the column names of `table` on the open database (PRAGMA table_info). A table that
    // does not exist, or a probe that fails, gives no columns.
    TableColumns(BackupDatabase& database, std::string_view table);

    bool tableExists() const { return !m_names.empty(); }
    // Column names compare without regard to ASCII case, as SQLite compares them.
    bool has(std::string_view column) const;
    // The column's name for a select list, or NULL in its place when the table lacks it: a
    // missing column then leaves its field empty instead of failing the whole statement.
    std::string orNull(std::string_view column) const;

private:
    std::vector<std::string> m_names;
};

} // namespace lumidex
