// A small table of rows for the carver's tests: a row id, a title of chosen length, a date and
// a flag, written with SQLite itself and then deleted as a phone deletes.
#pragma once

#include "sqlitepages/DeletedRowCarver.h"
#include "tests/fixtures/SqliteWriter.h"

#include <set>
#include <string>
#include <vector>

namespace lumidex::tests {

inline sqlitepages::TableShape noteShape()
{
    using sqlitepages::ColumnKind;
    return {"note", {ColumnKind::RowId, ColumnKind::Text, ColumnKind::Real, ColumnKind::Integer}, 4};
}

inline std::string titleOf(std::int64_t id, std::size_t length)
{
    std::string title = "title " + std::to_string(id) + " ";
    title.resize(std::max(length, title.size()), 'x');
    return title;
}

struct NoteRow
{
    std::int64_t id = 0;
    std::size_t titleLength = 20;
};

inline void writeNotes(const std::string& path, const std::vector<NoteRow>& rows)
{
    fixtures::SqliteWriter writer(path);
    writer.execute("CREATE TABLE note (id INTEGER PRIMARY KEY, title TEXT, created REAL, flag INTEGER);");
    for (const NoteRow& row : rows) {
        writer.insert("note",
                      {{"id", row.id},
                       {"title", titleOf(row.id, row.titleLength)},
                       {"created", 700000000.5 + static_cast<double>(row.id)},
                       {"flag", std::int64_t {1}}});
    }
    writer.commit();
}

inline std::vector<NoteRow> numberedNotes(std::int64_t count, std::size_t titleLength)
{
    std::vector<NoteRow> rows;
    for (std::int64_t id = 1; id <= count; ++id) {
        rows.push_back({id, titleLength});
    }
    return rows;
}

inline std::vector<sqlitepages::CarvedRow> carveNotes(const std::string& path)
{
    std::vector<sqlitepages::CarvedRow> rows;
    const std::vector<sqlitepages::TableShape> tables {noteShape()};
    sqlitepages::carveDeletedRows(path, tables, rows);
    return rows;
}

// The id in a carved row's title ("title 17 xxx" gives 17).
inline std::int64_t idOfTitle(const sqlitepages::CarvedRow& row)
{
    return std::stoll(std::string(row.values.at(1).bytes.substr(6)));
}

inline std::set<std::int64_t> idsOf(const std::vector<sqlitepages::CarvedRow>& rows)
{
    std::set<std::int64_t> ids;
    for (const sqlitepages::CarvedRow& row : rows) {
        ids.insert(idOfTitle(row));
    }
    return ids;
}

} // namespace lumidex::tests
