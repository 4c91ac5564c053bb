#include "records/CarvedTables.h"

#include "records/DateText.h"
#include "records/ReadControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace lumidex {

namespace {

using sqlitepages::ColumnKind;

// SQLite's rules for a declared type's affinity, in their order.
ColumnKind kindOfDeclaredType(std::string type)
{
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::toupper(c); });
    const auto has = [&type](std::string_view part) { return type.find(part) != std::string::npos; };
    if (has("INT")) {
        return ColumnKind::Integer;
    }
    if (has("CHAR") || has("CLOB") || has("TEXT")) {
        return ColumnKind::Text;
    }
    if (type.empty() || has("BLOB")) {
        return ColumnKind::Any;
    }
    return ColumnKind::Real;
}

// Seconds since 2001 of 2100-01-01.
constexpr double latestPlausibleSeconds = 3124137600.0;

} // namespace

int CarvedTable::column(std::string_view name) const
{
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (names[index].size() == name.size() &&
            strncasecmp(names[index].data(), name.data(), name.size()) == 0) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

std::optional<CarvedTable> carvedTable(BackupDatabase& database, std::string_view table,
                                       std::span<const std::string_view> required)
{
    CarvedTable carved;
    carved.shape.name = table;
    std::vector<std::string> types;
    std::vector<bool> keys;
    const std::int32_t read = database.exec(
        "PRAGMA table_info(\"" + std::string(table) + "\");", [&](int columnCount, char** values, char**) {
            if (columnCount >= 6) {
                carved.names.emplace_back(values[1] ? values[1] : "");
                types.emplace_back(values[2] ? values[2] : "");
                keys.push_back(values[5] && std::string_view(values[5]) != "0");
            }
            return 0;
        });
    if (read != 0 || carved.names.empty()) {
        return std::nullopt;
    }
    const bool singleKey = std::count(keys.begin(), keys.end(), true) == 1;
    for (std::size_t index = 0; index < types.size(); ++index) {
        const bool rowIdAlias = singleKey && keys[index] && strcasecmp(types[index].c_str(), "INTEGER") == 0;
        carved.shape.columns.push_back(rowIdAlias ? ColumnKind::RowId : kindOfDeclaredType(types[index]));
    }
    for (const std::string_view name : required) {
        const int position = carved.column(name);
        if (position < 0) {
            return std::nullopt;
        }
        carved.shape.fewestColumns = std::max<std::size_t>(carved.shape.fewestColumns, position + 1);
    }
    return carved;
}

std::vector<sqlitepages::CarvedRow> carveTables(const std::string& path,
                                                const std::vector<CarvedTable>& tables)
{
    std::vector<sqlitepages::CarvedRow> rows;
    const char* switched = std::getenv("LUMIDEX_CARVING");
    if (path.empty() || tables.empty() || (switched && std::string_view(switched) == "0")) {
        return rows;
    }
    std::vector<sqlitepages::TableShape> shapes;
    for (const CarvedTable& table : tables) {
        shapes.push_back(table.shape);
    }
    // A stop of the scan reaches the carving of a large file between its blocks.
    const ReadScope* scope = ReadScope::current();
    sqlitepages::carveDeletedRows(path, shapes, rows, [scope] { return scope && scope->stopRequested(); });
    return rows;
}

DeletedSource deletedSourceOf(sqlitepages::Place place)
{
    switch (place) {
    case sqlitepages::Place::Wal:
        return DeletedSource::Wal;
    case sqlitepages::Place::Freelist:
        return DeletedSource::Freelist;
    case sqlitepages::Place::Freeblock:
        return DeletedSource::Freeblock;
    case sqlitepages::Place::Unallocated:
        return DeletedSource::Unallocated;
    }
    return DeletedSource::None;
}

const sqlitepages::Value* valueAt(const sqlitepages::CarvedRow& row, int column)
{
    if (column < 0 || static_cast<std::size_t>(column) >= row.values.size()) {
        return nullptr;
    }
    return &row.values[static_cast<std::size_t>(column)];
}

std::string textAt(const sqlitepages::CarvedRow& row, int column)
{
    const sqlitepages::Value* value = valueAt(row, column);
    if (!value) {
        return {};
    }
    if (value->type == sqlitepages::Value::Type::Text ||
        (value->type == sqlitepages::Value::Type::Blob && sqlitepages::isWellFormedText(value->bytes))) {
        return value->bytes;
    }
    return {};
}

std::optional<double> numberAt(const sqlitepages::CarvedRow& row, int column)
{
    const sqlitepages::Value* value = valueAt(row, column);
    if (value && value->type == sqlitepages::Value::Type::Integer) {
        return static_cast<double>(value->integer);
    }
    if (value && value->type == sqlitepages::Value::Type::Real) {
        return value->real;
    }
    return std::nullopt;
}

std::string plausibleDateText(std::optional<double> secondsSince2001)
{
    if (!secondsSince2001 || !std::isfinite(*secondsSince2001) || *secondsSince2001 <= 0 ||
        *secondsSince2001 >= latestPlausibleSeconds) {
        return {};
    }
    return localDateTextFromAppleSeconds(static_cast<std::int64_t>(std::floor(*secondsSince2001)));
}

} // namespace lumidex
