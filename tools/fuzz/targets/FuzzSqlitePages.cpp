// Fuzz target: the page-level carver of deleted rows on a mutated database file and log. The
// input's first byte chooses whether its tail is the "-wal" beside the database (bit 0; the next
// four bytes give where the tail starts), whether the carving runs under small limits (bit 1)
// and whether a stop comes after a few questions (bit 2, the count in bits 3 to 7), so that the
// budgets and the stop inside cell and overflow walks are reached. Every carved row must fit the
// shape it was matched to, and the carving must keep to its limits.
#include "platform/ResultCodes.h"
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

CarvingLimits smallLimits()
{
    CarvingLimits limits;
    limits.rows = 16;
    limits.memoryBytes = 64 * 1024;
    limits.liveCells = 256;
    limits.overflowBytesPerImage = 64 * 1024;
    limits.overflowPagesBase = 64;
    return limits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view database = input;
    std::string_view log;
    const auto mode = input.empty() ? 0u : static_cast<unsigned char>(input[0]);
    if (input.size() > 5 && (mode & 1) != 0) {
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
    const CarvingLimits limits = (mode & 2) != 0 ? smallLimits() : CarvingLimits {};
    unsigned questions = 0;
    const unsigned stopAfter = (mode >> 3) + 1;
    const std::function<bool()> stop = [&questions, stopAfter] { return ++questions > stopAfter; };
    std::vector<CarvedRow> rows;
    CarvingWork work;
    const std::int32_t result = carveDeletedRows(
        path, shapes(), rows, (mode & 4) != 0 ? stop : std::function<bool()> {}, limits, &work);
    // Every page and frame of the input may lead to two overflow pages, plus the base.
    const std::uint64_t inputPages = database.size() / 512 + log.size() / (512 + 24);
    if (result != 0 && result != lumidex::result::Stopped && result != lumidex::result::ReadLimitReached) {
        std::abort();
    }
    if (rows.size() > limits.rows || (result == lumidex::result::Stopped && !rows.empty()) ||
        work.memoryBytes > limits.memoryBytes ||
        work.overflowPagesRead > limits.overflowPagesBase + limits.overflowPagesPerInputPage * inputPages) {
        std::abort();
    }
    for (const CarvedRow& row : rows) {
        expectFits(row);
    }
    return 0;
}
