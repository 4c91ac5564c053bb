// The tables whose deleted rows are carved, described from the live database: each column's
// kind from its declared type, and the positions of the columns a reader uses. Helpers read the
// carved values as the readers read live columns, and refuse what no real row would hold.
#pragma once

#include "records/BackupDatabase.h"
#include "records/DeletedSource.h"
#include "sqlitepages/DeletedRowCarver.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex {

struct CarvedTable
{
    sqlitepages::TableShape shape;
    std::vector<std::string> names;

    // The column's position, or -1 when the table lacks it (names compare without case).
    int column(std::string_view name) const;
};

// Describes `table` of the open database (PRAGMA table_info). Rows must reach the last of the
// `required` columns to be believed. Nothing when the table or a required column is missing.
std::optional<CarvedTable> carvedTable(BackupDatabase& database, std::string_view table,
                                       std::span<const std::string_view> required);

// The deleted rows of `tables` in the database file at `path`; none when carving is switched
// off (LUMIDEX_CARVING=0 in the environment, for comparing scan times).
std::vector<sqlitepages::CarvedRow> carveTables(const std::string& path,
                                                const std::vector<CarvedTable>& tables);

DeletedSource deletedSourceOf(sqlitepages::Place place);

// The value at `column` of a row, or nothing for a column the row does not reach.
const sqlitepages::Value* valueAt(const sqlitepages::CarvedRow& row, int column);

// Text of a text value, or of a blob that is well-formed text; empty otherwise.
std::string textAt(const sqlitepages::CarvedRow& row, int column);

// An integer or real value as a number; nothing for another type.
std::optional<double> numberAt(const sqlitepages::CarvedRow& row, int column);

// The local date text of seconds since 2001 when the moment lies between 2001 and 2100 (a
// carved date outside those years is taken for a false record); empty otherwise.
std::string plausibleDateText(std::optional<double> secondsSince2001);

} // namespace lumidex
