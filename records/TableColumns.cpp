// Column names through the table_info pragma, whose second column is the name.
#include "records/TableColumns.h"

#include "records/ColumnValues.h"

#include <algorithm>

namespace lumidex {

namespace {

bool equalIgnoringAsciiCase(std::string_view left, std::string_view right)
{
    const auto lower = [](char character) {
        return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
    };
    return left.size() == right.size() &&
        std::equal(left.begin(), left.end(), right.begin(),
                   [&lower](char one, char other) { return lower(one) == lower(other); });
}

// The table name as an SQL string literal: quotes doubled, so no name can end the literal.
std::string quotedName(std::string_view table)
{
    std::string quoted = "'";
    for (const char character : table) {
        quoted += character;
        if (character == '\'') {
            quoted += '\'';
        }
    }
    return quoted + "'";
}

} // namespace

TableColumns::TableColumns(BackupDatabase& database, std::string_view table)
{
    database.exec("PRAGMA table_info(" + quotedName(table) + ");",
                  [this](int columnCount, char** values, char**) {
                      if (columnCount > 1 && values[1]) {
                          m_names.push_back(columnText(values[1]));
                      }
                      return 0;
                  });
}

bool TableColumns::has(std::string_view column) const
{
    return std::any_of(m_names.begin(), m_names.end(),
                       [column](const std::string& name) { return equalIgnoringAsciiCase(name, column); });
}

std::string TableColumns::orNull(std::string_view column) const
{
    return has(column) ? std::string(column) : std::string("NULL");
}

} // namespace lumidex
