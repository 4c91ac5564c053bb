#include "records/CarvedTables.h"

#include "platform/ResultCodes.h"
#include "records/ColumnValues.h"
#include "records/DateText.h"
#include "records/ReadControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <strings.h>
#include <unordered_map>

namespace lumidex {

namespace {

using sqlitepages::ColumnKind;
using sqlitepages::TableShape;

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

// At most this many tables of one database are told apart from the carved ones; real databases
// have a few dozen.
constexpr const char* tableList =
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
    "LIMIT 256;";
constexpr const char* entityList = "SELECT Z_ENT, Z_NAME, Z_SUPER FROM Z_PRIMARYKEY LIMIT 4096;";

// The table's shape and column names (PRAGMA table_info); nothing for a table without columns.
std::optional<CarvedTable> describedTable(BackupDatabase& database, std::string_view table)
{
    CarvedTable carved;
    carved.shape.name = table;
    std::string quoted;
    for (const char character : table) {
        quoted += character == '"' ? std::string("\"\"") : std::string(1, character);
    }
    std::vector<std::string> types;
    std::vector<bool> keys;
    const std::int32_t read =
        database.exec("PRAGMA table_info(\"" + quoted + "\");", [&](int columnCount, char** values, char**) {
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
    return carved;
}

bool isEntityRow(const sqlitepages::CarvedRow& row, const CarvedTable& table)
{
    if (table.entities.empty()) {
        return true;
    }
    const sqlitepages::Value* entity = valueAt(row, table.column("Z_ENT"));
    return entity && entity->type == sqlitepages::Value::Type::Integer &&
        std::binary_search(table.entities.begin(), table.entities.end(), entity->integer);
}

bool fitsKind(const sqlitepages::Value& value, ColumnKind kind)
{
    using Type = sqlitepages::Value::Type;
    switch (kind) {
    case ColumnKind::RowId:
        return value.type == Type::Null;
    case ColumnKind::Integer:
        return value.type == Type::Null || value.type == Type::Integer;
    case ColumnKind::Real:
        return value.type == Type::Null || value.type == Type::Integer || value.type == Type::Real;
    case ColumnKind::Text:
        return value.type == Type::Null || value.type == Type::Text;
    case ColumnKind::Any:
        return true;
    }
    return false;
}

// How much the values say for `shape`: the number of values that are not NULL in columns that
// take only some types. Nothing when a value does not fit its column or `shape` has fewer.
std::optional<std::size_t> evidenceFor(const std::vector<sqlitepages::Value>& values, const TableShape& shape)
{
    if (values.size() > shape.columns.size()) {
        return std::nullopt;
    }
    std::size_t evidence = 0;
    for (std::size_t index = 0; index < values.size(); ++index) {
        if (!fitsKind(values[index], shape.columns[index])) {
            return std::nullopt;
        }
        if (values[index].type != sqlitepages::Value::Type::Null && shape.columns[index] != ColumnKind::Any) {
            ++evidence;
        }
    }
    return evidence;
}

// True when a row of another table, holding all of that table's columns, would read as these
// values better than a row of `own` does: then the record is that table's, not this one's. A
// tie keeps the row, so a table of the same shape as `own` costs none of its rows.
bool fitsAnotherTable(const std::vector<sqlitepages::Value>& values, const TableShape& own,
                      const std::unordered_multimap<std::size_t, const TableShape*>& shapesByWidth)
{
    const std::optional<std::size_t> ownEvidence = evidenceFor(values, own);
    const bool ownWhole = values.size() == own.columns.size();
    const auto [first, last] = shapesByWidth.equal_range(values.size());
    for (auto candidate = first; candidate != last; ++candidate) {
        const TableShape& other = *candidate->second;
        if (strcasecmp(other.name.c_str(), own.name.c_str()) == 0) {
            continue;
        }
        const std::optional<std::size_t> evidence = evidenceFor(values, other);
        if (evidence && (!ownWhole || !ownEvidence || *evidence > *ownEvidence)) {
            return true;
        }
    }
    return false;
}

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
    std::optional<CarvedTable> carved = describedTable(database, table);
    if (!carved) {
        return std::nullopt;
    }
    for (const std::string_view name : required) {
        const int position = carved->column(name);
        if (position < 0) {
            return std::nullopt;
        }
        carved->shape.fewestColumns = std::max<std::size_t>(carved->shape.fewestColumns, position + 1);
    }
    return carved;
}

void limitToEntity(BackupDatabase& database, CarvedTable& table, std::string_view entity)
{
    table.entities.clear();
    if (table.column("Z_ENT") < 0) {
        return;
    }
    struct Entity
    {
        std::int64_t number = 0;
        std::int64_t super = 0;
        std::string name;
    };
    std::vector<Entity> entities;
    database.exec(entityList, [&entities](int columnCount, char** values, char**) {
        if (columnCount >= 3 && values[0]) {
            entities.push_back({columnInteger64(values[0]), values[2] ? columnInteger64(values[2]) : 0,
                                values[1] ? values[1] : ""});
        }
        return 0;
    });
    std::set<std::int64_t> wanted;
    for (const Entity& candidate : entities) {
        if (candidate.name == entity) {
            wanted.insert(candidate.number);
        }
    }
    // Sub-entities share their parent's table; each pass adds one more level of them.
    for (std::size_t level = 0; !wanted.empty() && level < entities.size(); ++level) {
        const std::size_t before = wanted.size();
        for (const Entity& candidate : entities) {
            if (wanted.contains(candidate.super)) {
                wanted.insert(candidate.number);
            }
        }
        if (wanted.size() == before) {
            break;
        }
    }
    table.entities.assign(wanted.begin(), wanted.end());
}

namespace {

// The shapes of every table of the open database (at most a few hundred).
std::vector<TableShape> databaseShapes(BackupDatabase& database)
{
    std::vector<std::string> tables;
    database.exec(tableList, [&tables](int columnCount, char** values, char**) {
        if (columnCount >= 1 && values[0]) {
            tables.emplace_back(values[0]);
        }
        return 0;
    });
    std::vector<TableShape> shapes;
    for (const std::string& name : tables) {
        if (std::optional<CarvedTable> described = describedTable(database, name)) {
            shapes.push_back(std::move(described->shape));
        }
    }
    return shapes;
}

} // namespace

std::int32_t carveTables(BackupDatabase& database, const std::string& path,
                         const std::vector<CarvedTable>& tables, std::vector<sqlitepages::CarvedRow>& rows)
{
    const char* switched = std::getenv("LUMIDEX_CARVING");
    const bool carving = !path.empty() && !tables.empty() && !(switched && std::string_view(switched) == "0");
    const std::vector<TableShape> shapes = carving ? databaseShapes(database) : std::vector<TableShape> {};
    database.close();
    if (const std::int32_t ended = endedReading(); ended != result::Success) {
        return ended;
    }
    if (!carving) {
        return result::Success;
    }
    std::vector<TableShape> carvedShapes;
    for (const CarvedTable& table : tables) {
        carvedShapes.push_back(table.shape);
    }
    // A stop of the scan reaches the carving of a large file between its blocks.
    const ReadScope* scope = ReadScope::current();
    std::vector<sqlitepages::CarvedRow> carved;
    const std::int32_t result = sqlitepages::carveDeletedRows(
        path, carvedShapes, carved, [scope] { return scope && scope->stopRequested(); });
    std::unordered_multimap<std::size_t, const TableShape*> shapesByWidth;
    for (const TableShape& shape : shapes) {
        shapesByWidth.emplace(shape.columns.size(), &shape);
    }
    for (sqlitepages::CarvedRow& row : carved) {
        if (row.table < tables.size() && isEntityRow(row, tables[row.table]) &&
            !fitsAnotherTable(row.values, tables[row.table].shape, shapesByWidth)) {
            rows.push_back(std::move(row));
        }
    }
    return result;
}

std::int32_t endedReading()
{
    const ReadScope* scope = ReadScope::current();
    if (scope && scope->stopRequested()) {
        return result::Stopped;
    }
    if (scope && scope->limitReached()) {
        return result::ReadLimitReached;
    }
    return result::Success;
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
        return std::string(value->bytes);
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
