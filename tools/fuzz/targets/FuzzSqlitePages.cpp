// Fuzz target: the page-level carver of deleted rows on a mutated database file and log. The
// input's first byte chooses whether its tail is the "-wal" beside the database (the next four
// bytes give where the tail starts). Every carved row must fit the shape it was matched to.
#include "sqlitepages/DeletedRowCarver.h"
#include "tools/fuzz/ScratchFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace lumidex::sqlitepages;

const std::vector<TableShape>& shapes()
{
    static const std::vector<TableShape> tables {
        {"message",
         {ColumnKind::RowId, ColumnKind::Text, ColumnKind::Text, ColumnKind::Integer, ColumnKind::Any,
          ColumnKind::Integer},
         4},
        {"note", {ColumnKind::RowId, ColumnKind::Text, ColumnKind::Real, ColumnKind::Integer}, 4}};
    return tables;
}

void expectFits(const CarvedRow& row)
{
    const TableShape& table = shapes().at(row.table);
    if (row.values.size() < table.fewestColumns || row.values.size() > table.columns.size()) {
        std::abort();
    }
    for (const Value& value : row.values) {
        if (value.type == Value::Type::Text && !isWellFormedText(value.bytes)) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view database = input;
    std::string_view log;
    if (input.size() > 5 && (input[0] & 1) != 0) {
        std::uint32_t split = 0;
        for (std::size_t index = 1; index <= 4; ++index) {
            split = (split << 8) | static_cast<unsigned char>(input[index]);
        }
        split = 5 + split % static_cast<std::uint32_t>(input.size() - 4);
        database = input.substr(5, split - 5);
        log = input.substr(split);
    }
    const std::string path = lumidex::fuzz::writeScratchFile(
        "pages.sqlite", reinterpret_cast<const std::uint8_t*>(database.data()), database.size());
    lumidex::fuzz::writeScratchFile("pages.sqlite-wal", reinterpret_cast<const std::uint8_t*>(log.data()),
                                    log.size());
    std::vector<CarvedRow> rows;
    carveDeletedRows(path, shapes(), rows);
    if (rows.size() > mostCarvedRows) {
        std::abort();
    }
    for (const CarvedRow& row : rows) {
        expectFits(row);
    }
    return 0;
}
