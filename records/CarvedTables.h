// The tables whose deleted rows are carved, described from the live database: each column's
// kind from its declared type, and the positions of the columns a reader uses. A carved record
// is kept for a table only when it is that table's kind of row: of the entity the reader wants
// in a Core Data table (where one table holds notes, folders and accounts alike), and not shaped
// at least as well like a row of another table of the same database. Helpers read the carved
// values as the readers read live columns, and refuse what no real row would hold.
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
    // The Z_ENT values a row must hold (the wanted entity and its sub-entities); empty when any
    // row of the table is wanted.
    std::vector<std::int64_t> entities {};

    // The column's position, or -1 when the table lacks it (names compare without case).
    int column(std::string_view name) const;
};

// Describes `table` of the open database (PRAGMA table_info). Rows must reach the last of the
// `required` columns to be believed. Nothing when the table or a required column is missing.
std::optional<CarvedTable> carvedTable(BackupDatabase& database, std::string_view table,
                                       std::span<const std::string_view> required);

// Keeps only the rows of Core Data entity `entity` (and of its sub-entities) for `table`, by the
// entity numbers in Z_PRIMARYKEY. A table without Z_ENT, or a store whose Z_PRIMARYKEY does not
// name the entity, keeps every row.
void limitToEntity(BackupDatabase& database, CarvedTable& table, std::string_view entity);

// Describes every table of the open `database` (to tell whose row a carved record is), closes
// it, and appends the deleted rows of `tables` in the database file at `path` to `rows`, leaving
// out rows of another entity and rows that fit another table of the database better than their
// own. Returns endedReading()'s answer when the reading was stopped or limited before the
// carving, else the carving's result: 0, result::Stopped after a stop of the calling thread's
// read scope, result::ReadLimitReached when the carving ran out of its budget, or the system's
// code of a read error; the rows found before a budget ran out are kept. Nothing is carved when
// carving is switched off (LUMIDEX_CARVING=0 in the environment, for comparing scan times).
std::int32_t carveTables(BackupDatabase& database, const std::string& path,
                         const std::vector<CarvedTable>& tables, std::vector<sqlitepages::CarvedRow>& rows);

// result::Stopped or result::ReadLimitReached when the calling thread's read scope has ended its
// reading (a statement that describes a table then finds nothing); 0 otherwise.
std::int32_t endedReading();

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
