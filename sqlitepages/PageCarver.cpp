// A freed cell becomes a free block whose first four bytes (next block, block size) overwrite
// the cell's payload length and row id, and sometimes the start of its record header; the
// carver therefore tries the header both where it survived and, for the columns that would lie
// in the overwritten bytes, as the row-id column's NULL that every table here starts with.
#include "sqlitepages/PageCarver.h"

#include <algorithm>
#include <unordered_set>

namespace lumidex::sqlitepages {

namespace {

constexpr unsigned char tableLeafPage = 0x0D;
// Payloads larger than this are no message, call or note row, and are not read.
constexpr std::uint64_t largestPayload = 16 * 1024 * 1024;
// Where the record header of a freed cell can begin after the block's four bytes: a payload
// length of up to three bytes and a row id of up to nine.
constexpr std::size_t headerSearchSpan = 10;

} // namespace

std::optional<LeafLayout> tableLeafLayout(std::string_view page, std::size_t headerAt, std::size_t usableSize)
{
    if (page.size() < usableSize || headerAt + 8 > usableSize ||
        static_cast<unsigned char>(page[headerAt]) != tableLeafPage) {
        return std::nullopt;
    }
    LeafLayout layout;
    layout.headerAt = headerAt;
    layout.firstFreeblock = bigEndian16(page, headerAt + 1);
    layout.cellCount = bigEndian16(page, headerAt + 3);
    const std::uint32_t storedStart = bigEndian16(page, headerAt + 5);
    layout.contentStart = storedStart == 0 ? 65536 : storedStart;
    layout.pointersEnd = headerAt + 8 + 2 * layout.cellCount;
    if (layout.pointersEnd > layout.contentStart || layout.contentStart > usableSize) {
        return std::nullopt;
    }
    return layout;
}

PageCarver::PageCarver(const std::vector<TableShape>& tables, const DatabaseHeader& header,
                       PageSource readPage)
    : m_tables(tables)
    , m_header(header)
    , m_readPage(std::move(readPage))
{
    m_shortestHeader = 0xFF;
    m_rowIdFirst = true;
    for (const TableShape& table : tables) {
        m_shortestHeader = std::min<std::size_t>(m_shortestHeader, table.fewestColumns + 1);
        m_rowIdFirst = m_rowIdFirst && !table.columns.empty() && table.columns.front() == ColumnKind::RowId;
    }
}

std::size_t PageCarver::localPayloadSize(std::uint64_t payloadSize) const
{
    const std::uint64_t usable = m_header.usableSize;
    const std::uint64_t most = usable - 35;
    if (payloadSize <= most) {
        return static_cast<std::size_t>(payloadSize);
    }
    const std::uint64_t least = (usable - 12) * 32 / 255 - 23;
    const std::uint64_t local = least + (payloadSize - least) % (usable - 4);
    return static_cast<std::size_t>(local <= most ? local : least);
}

std::optional<std::string> PageCarver::overflowingPayload(std::string_view page, std::size_t localAt,
                                                          std::size_t localSize, std::uint64_t payloadSize)
{
    if (!m_readPage || localAt + localSize + 4 > page.size()) {
        return std::nullopt;
    }
    std::string payload(page.substr(localAt, localSize));
    const std::size_t perPage = m_header.usableSize - 4;
    std::uint32_t next = bigEndian32(page, localAt + localSize);
    // The chain is followed for as many pages as the payload needs and no further, and a page
    // comes in once: a chain that loops would otherwise make megabytes out of a few pages.
    std::unordered_set<std::uint32_t> visited;
    while (payload.size() < payloadSize) {
        if (next < 2 || next > m_header.pageCount || !visited.insert(next).second ||
            !m_readPage(next, m_overflowPage) || m_overflowPage.size() < m_header.usableSize) {
            return std::nullopt;
        }
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(perPage, payloadSize - payload.size()));
        payload.append(m_overflowPage, 4, take);
        next = bigEndian32(m_overflowPage, 0);
    }
    return payload;
}

std::optional<PageCarver::CellPayload> PageCarver::cellAt(std::string_view page, const LeafLayout& layout,
                                                          std::size_t index) const
{
    const std::size_t usable = m_header.usableSize;
    const std::string_view cells = page.substr(0, usable);
    const std::size_t cellStart = bigEndian16(page, layout.headerAt + 8 + 2 * index);
    if (cellStart < layout.pointersEnd || cellStart >= usable) {
        return std::nullopt;
    }
    const auto payloadSize = readVarint(cells, cellStart);
    if (!payloadSize || payloadSize->first > largestPayload) {
        return std::nullopt;
    }
    const auto rowId = readVarint(cells, cellStart + payloadSize->second);
    if (!rowId) {
        return std::nullopt;
    }
    CellPayload cell;
    cell.rowId = static_cast<std::int64_t>(rowId->first);
    cell.payloadAt = cellStart + payloadSize->second + rowId->second;
    cell.payloadSize = payloadSize->first;
    cell.localSize = localPayloadSize(payloadSize->first);
    if (cell.payloadAt + cell.localSize > usable) {
        return std::nullopt;
    }
    return cell;
}

void PageCarver::addBodyHashes(std::string_view page, const LeafLayout& layout,
                               std::vector<std::uint64_t>& hashes)
{
    for (std::size_t index = 0; index < layout.cellCount; ++index) {
        const std::optional<CellPayload> cell = cellAt(page, layout, index);
        if (!cell) {
            continue;
        }
        const std::string_view local = page.substr(cell->payloadAt, cell->localSize);
        if (const auto headerSize = readVarint(local, 0); headerSize && headerSize->first < local.size()) {
            hashes.push_back(bodyHash(local.substr(static_cast<std::size_t>(headerSize->first))));
        }
    }
}

void PageCarver::readCells(std::string_view page, const LeafLayout& layout, Place place,
                           std::vector<CarvedRow>& rows)
{
    for (std::size_t index = 0; index < layout.cellCount; ++index) {
        const std::optional<CellPayload> cell = cellAt(page, layout, index);
        if (!cell) {
            continue;
        }
        std::optional<std::string> overflowing;
        std::string_view payload = page.substr(cell->payloadAt, cell->localSize);
        if (cell->localSize != cell->payloadSize) {
            overflowing = overflowingPayload(page, cell->payloadAt, cell->localSize, cell->payloadSize);
            if (!overflowing) {
                continue;
            }
            payload = *overflowing;
        }
        for (std::size_t table = 0; table < m_tables.size(); ++table) {
            if (auto record = decodePayload(payload, m_tables[table])) {
                const std::size_t localBody = std::min(record->bodyAt, cell->localSize);
                const std::uint64_t hash = bodyHash(payload.substr(localBody, cell->localSize - localBody));
                rows.push_back({table, cell->rowId, std::move(record->values), place, hash});
                break;
            }
        }
    }
}

void PageCarver::carveFreeSpace(std::string_view page, const LeafLayout& layout, std::optional<Place> place,
                                std::vector<CarvedRow>& rows)
{
    const std::size_t usable = m_header.usableSize;
    std::size_t block = layout.firstFreeblock;
    std::size_t lowest = layout.pointersEnd;
    // Blocks come in ascending order; one that does not keeps the walk from looping.
    while (block != 0 && block >= lowest && block + 4 <= usable) {
        const std::size_t size = bigEndian16(page, block + 2);
        if (size < 4 || block + size > usable) {
            break;
        }
        carveFreeblock(page, block, size, place.value_or(Place::Freeblock), rows);
        lowest = block + size;
        block = bigEndian16(page, block);
    }
    carveUnallocated(page, layout, place.value_or(Place::Unallocated), rows);
}

void PageCarver::carveUnallocated(std::string_view page, const LeafLayout& layout, Place place,
                                  std::vector<CarvedRow>& rows)
{
    // A freed cell at the start of the cell content moves that start past itself, keeping the
    // block header SQLite wrote into it: such cells lie stacked just below the content start,
    // each ending where the next one begins.
    std::size_t end = layout.contentStart;
    std::size_t start = end;
    while (start > layout.pointersEnd) {
        --start;
        // A cell freed next to one freed before it took that one into its recorded size.
        // The size is read only once the cell can hold its header: the first candidate starts
        // one byte below the content start, which may be the page's end.
        if (end - start < 4) {
            continue;
        }
        const std::size_t recorded = bigEndian16(page, start + 2);
        if (recorded < end - start || start + recorded > layout.contentStart) {
            continue;
        }
        if (std::optional<FreedCell> cell = freedCellRecord(page, start, end - start)) {
            rows.push_back(rowOf(page, cell->table, std::move(cell->record), place));
            end = start;
        }
    }
    carveArea(page, layout.pointersEnd, end, place, rows);
}

std::optional<PageCarver::FreedCell> PageCarver::freedCellRecord(std::string_view page, std::size_t start,
                                                                 std::size_t size) const
{
    const std::string_view area = page.substr(0, start + size);
    const std::size_t intactFrom = start + 4;
    for (std::size_t table = 0; table < m_tables.size(); ++table) {
        for (std::size_t at = intactFrom; at < intactFrom + headerSearchSpan && at < area.size(); ++at) {
            if (auto record = decodeRecord(area, at, m_tables[table])) {
                return FreedCell {table, std::move(*record)};
            }
        }
        for (std::size_t at = start + 3; at <= start + 5; ++at) {
            if (auto record = decodeRecordWithLostHeader(area, at, intactFrom, m_tables[table])) {
                return FreedCell {table, std::move(*record)};
            }
        }
    }
    return std::nullopt;
}

void PageCarver::carveFreeblock(std::string_view page, std::size_t start, std::size_t size, Place place,
                                std::vector<CarvedRow>& rows)
{
    std::optional<FreedCell> first = freedCellRecord(page, start, size);
    if (!first) {
        carveArea(page, start + 4, start + size, place, rows);
        return;
    }
    const std::size_t rest = first->record.end;
    rows.push_back(rowOf(page, first->table, std::move(first->record), place));
    // Neighbouring freed cells merge into one block; the later ones keep their headers.
    carveArea(page, rest, start + size, place, rows);
}

CarvedRow PageCarver::rowOf(std::string_view page, std::size_t table, DecodedRecord record, Place place)
{
    const std::uint64_t hash = bodyHash(page.substr(record.bodyAt, record.end - record.bodyAt));
    return {table, std::nullopt, std::move(record.values), place, hash};
}

void PageCarver::carveArea(std::string_view page, std::size_t from, std::size_t to, Place place,
                           std::vector<CarvedRow>& rows)
{
    if (to > page.size()) {
        to = page.size();
    }
    const std::string_view area = page.substr(0, to);
    std::size_t at = from;
    while (at < to) {
        std::size_t next = at + 1;
        // Most offsets fail at their first two bytes: a header size below every table's, or a
        // first serial type that is not the row-id column's NULL.
        const auto lead = static_cast<unsigned char>(area[at]);
        if (lead < 0x80 && (lead < m_shortestHeader || (m_rowIdFirst && at + 1 < to && area[at + 1] != 0))) {
            at = next;
            continue;
        }
        for (std::size_t table = 0; table < m_tables.size(); ++table) {
            if (auto record = decodeRecord(area, at, m_tables[table])) {
                next = record->end;
                rows.push_back(rowOf(page, table, std::move(*record), place));
                break;
            }
        }
        at = next;
    }
}

} // namespace lumidex::sqlitepages
