// A freed cell becomes a free block whose first four bytes (next block, block size) overwrite
// the cell's payload length and row id, and sometimes the start of its record header; the
// carver therefore tries the header both where it survived and, for the columns that would lie
// in the overwritten bytes, as the row-id column's NULL that every table here starts with.
#include "sqlitepages/PageCarver.h"

#include "sqlitepages/FoundRows.h"

#include <algorithm>
#include <cstring>

namespace lumidex::sqlitepages {

namespace {

constexpr unsigned char tableLeafPage = 0x0D;
// Payloads larger than this are no message, call or note row, and are not read.
constexpr std::uint64_t largestPayload = 16 * 1024 * 1024;
// Where the record header of a freed cell can begin after the block's four bytes: a payload
// length of up to three bytes and a row id of up to nine.
constexpr std::size_t headerSearchSpan = 10;

// Free space that was never written is all zero, and no record or freed cell starts in it; these
// skip it 32 bytes at a time (a page's unallocated gap is often a kilobyte of zeros).
std::uint64_t wordAt(std::string_view bytes, std::size_t at)
{
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof(word));
    return word;
}

bool zeroRun(std::string_view bytes, std::size_t at)
{
    return (wordAt(bytes, at) | wordAt(bytes, at + 8) | wordAt(bytes, at + 16) | wordAt(bytes, at + 24)) == 0;
}

// The first byte in [from, to) that is not zero, or `to`.
std::size_t firstNonZero(std::string_view bytes, std::size_t from, std::size_t to)
{
    while (from + 32 <= to && zeroRun(bytes, from)) {
        from += 32;
    }
    while (from + 8 <= to && wordAt(bytes, from) == 0) {
        from += 8;
    }
    while (from < to && bytes[from] == 0) {
        ++from;
    }
    return from;
}

// Just past the last byte in [from, to) that is not zero, or `from`.
std::size_t endOfNonZero(std::string_view bytes, std::size_t from, std::size_t to)
{
    while (to >= from + 32 && zeroRun(bytes, to - 32)) {
        to -= 32;
    }
    while (to >= from + 8 && wordAt(bytes, to - 8) == 0) {
        to -= 8;
    }
    while (to > from && bytes[to - 1] == 0) {
        --to;
    }
    return to;
}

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

std::optional<std::string_view> localBody(std::string_view localPayload)
{
    const auto headerSize = readVarint(localPayload, 0);
    if (!headerSize) {
        return std::nullopt;
    }
    const std::size_t bodyAt =
        static_cast<std::size_t>(std::min<std::uint64_t>(headerSize->first, localPayload.size()));
    return localPayload.substr(bodyAt);
}

std::optional<std::uint64_t> localBodyHash(std::string_view localPayload)
{
    const std::optional<std::string_view> body = localBody(localPayload);
    return body ? std::optional(bodyHash(*body)) : std::nullopt;
}

PageCarver::PageCarver(const std::vector<TableShape>& tables, const DatabaseHeader& header,
                       PageSource readPage, CarvingBudget& budget)
    : m_tables(tables)
    , m_header(header)
    , m_readPage(std::move(readPage))
    , m_budget(budget)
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

std::optional<std::string> PageCarver::overflowingPayload(std::string_view page, const CellPayload& cell)
{
    if (!m_readPage || cell.end() > m_header.usableSize) {
        return std::nullopt;
    }
    std::string payload(page.substr(cell.payloadAt, cell.localSize));
    const std::size_t perPage = m_header.usableSize - 4;
    std::uint32_t next = bigEndian32(page, cell.payloadAt + cell.localSize);
    // The chain is followed for as many pages as the payload needs and no further, and a page
    // comes in once for all the chains of the image: a chain that loops, or cells that share one,
    // would otherwise make gigabytes out of a few pages.
    while (payload.size() < cell.payloadSize) {
        if (m_imageOverflowPagesLeft == 0) {
            m_budget.noteLimit();
            return std::nullopt;
        }
        if (next < 2 || next > m_header.pageCount || !m_imageOverflowPages.insert(next).second ||
            !m_budget.takeOverflowPage()) {
            return std::nullopt;
        }
        --m_imageOverflowPagesLeft;
        if (!m_readPage(next, m_overflowPage) || m_overflowPage.size() < m_header.usableSize) {
            return std::nullopt;
        }
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(perPage, cell.payloadSize - payload.size()));
        payload.append(m_overflowPage, 4, take);
        next = bigEndian32(m_overflowPage, 0);
    }
    return payload;
}

std::optional<PageCarver::CellPayload> PageCarver::cellAt(std::string_view page, const LeafLayout& layout,
                                                          std::size_t cellStart) const
{
    const std::size_t usable = m_header.usableSize;
    const std::string_view cells = page.substr(0, usable);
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
    cell.start = cellStart;
    cell.rowId = static_cast<std::int64_t>(rowId->first);
    cell.payloadAt = cellStart + payloadSize->second + rowId->second;
    cell.payloadSize = payloadSize->first;
    cell.localSize = localPayloadSize(payloadSize->first);
    if (cell.payloadAt + cell.localSize > usable) {
        return std::nullopt;
    }
    return cell;
}

const std::vector<PageCarver::CellPayload>& PageCarver::separateCells(std::string_view page,
                                                                      const LeafLayout& layout)
{
    m_cellStarts.resize(layout.cellCount);
    for (std::size_t index = 0; index < layout.cellCount; ++index) {
        m_cellStarts[index] = static_cast<std::uint16_t>(bigEndian16(page, layout.headerAt + 8 + 2 * index));
    }
    std::sort(m_cellStarts.begin(), m_cellStarts.end());
    m_cellStarts.erase(std::unique(m_cellStarts.begin(), m_cellStarts.end()), m_cellStarts.end());
    std::vector<CellPayload>& cells = m_cells;
    cells.clear();
    for (const std::uint16_t start : m_cellStarts) {
        if (const std::optional<CellPayload> cell = cellAt(page, layout, start)) {
            cells.push_back(*cell);
        }
    }
    // In start order, a cell overlaps an earlier one when it starts before the furthest end so
    // far, and a later one when the next starts before its own end. The separate ones move to
    // the front.
    std::size_t separate = 0;
    std::size_t furthestEnd = 0;
    for (std::size_t index = 0; index < cells.size(); ++index) {
        const bool overlapsEarlier = cells[index].start < furthestEnd;
        const bool overlapsLater = index + 1 < cells.size() && cells[index + 1].start < cells[index].end();
        furthestEnd = std::max(furthestEnd, cells[index].end());
        if (!overlapsEarlier && !overlapsLater) {
            cells[separate++] = cells[index];
        }
    }
    cells.resize(separate);
    return cells;
}

std::size_t PageCarver::addBodyKeys(std::string_view page, const LeafLayout& layout, std::uint32_t pageNumber,
                                    std::vector<std::uint64_t>& keys) const
{
    const std::size_t before = keys.size();
    for (std::size_t index = 0; index < layout.cellCount; ++index) {
        const std::optional<CellPayload> cell =
            cellAt(page, layout, bigEndian16(page, layout.headerAt + 8 + 2 * index));
        if (!cell) {
            continue;
        }
        if (const auto body = localBody(page.substr(cell->payloadAt, cell->localSize))) {
            keys.push_back((std::uint64_t {bodyKey(*body)} << 32) | pageNumber);
        }
    }
    return keys.size() - before;
}

void PageCarver::addBodyHashes(std::string_view page, const LeafLayout& layout,
                               const std::vector<std::uint32_t>& keys,
                               std::vector<std::uint64_t>& hashes) const
{
    for (std::size_t index = 0; index < layout.cellCount; ++index) {
        const std::optional<CellPayload> cell =
            cellAt(page, layout, bigEndian16(page, layout.headerAt + 8 + 2 * index));
        if (!cell) {
            continue;
        }
        const auto body = localBody(page.substr(cell->payloadAt, cell->localSize));
        if (body && std::binary_search(keys.begin(), keys.end(), bodyKey(*body))) {
            hashes.push_back(bodyHash(*body));
        }
    }
}

void PageCarver::readCells(std::string_view page, const LeafLayout& layout, Place place, FoundRows& rows)
{
    const std::uint64_t perPage = m_header.usableSize - 4;
    m_imageOverflowPages.clear();
    m_imageOverflowPagesLeft = (m_budget.limits().overflowBytesPerImage + perPage - 1) / perPage;
    if (!m_budget.seeking()) {
        return;
    }
    const std::vector<CellPayload>& cells = separateCells(page, layout);
    // Every body is hashed before the first is looked up, so that the lookups do not each wait
    // for memory: the set of bodies found outgrows the caches.
    m_cellHashes.clear();
    for (const CellPayload& cell : cells) {
        const std::optional<std::string_view> body = localBody(page.substr(cell.payloadAt, cell.localSize));
        m_cellHashes.push_back(body ? bodyHash(*body) : 0);
        rows.prefetch(m_cellHashes.back());
    }
    for (std::size_t index = 0; index < cells.size(); ++index) {
        if (!m_budget.step() || !m_budget.seeking()) {
            return;
        }
        const CellPayload& cell = cells[index];
        const std::string_view local = page.substr(cell.payloadAt, cell.localSize);
        const std::optional<std::string_view> body = localBody(local);
        if (!body) {
            continue;
        }
        const std::uint64_t hash = m_cellHashes[index];
        if (rows.contains(hash)) {
            continue;
        }
        ++m_budget.work().cellsRead;
        std::optional<std::string> overflowing;
        std::string_view payload = local;
        if (cell.localSize != cell.payloadSize) {
            overflowing = overflowingPayload(page, cell);
            if (!overflowing) {
                continue;
            }
            payload = *overflowing;
        }
        for (std::size_t table = 0; table < m_tables.size(); ++table) {
            if (auto record = decodePayload(payload, m_tables[table])) {
                rows.add({table, cell.rowId, std::move(record->values), place, hash, bodyKey(*body), {}});
                break;
            }
        }
    }
}

void PageCarver::carveFreeSpace(std::string_view page, const LeafLayout& layout, std::optional<Place> place,
                                FoundRows& rows)
{
    if (!m_budget.seeking()) {
        return;
    }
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
                                  FoundRows& rows)
{
    // A freed cell at the start of the cell content moves that start past itself, keeping the
    // block header SQLite wrote into it: such cells lie stacked just below the content start,
    // each ending where the next one begins.
    std::size_t end = layout.contentStart;
    // Bytes [zeroFrom, end) are known to be zero, so that carveArea need not pass them again.
    std::size_t zeroFrom = end;
    std::size_t start = end;
    while (start > layout.pointersEnd) {
        --start;
        // A cell freed next to one freed before it took that one into its recorded size.
        // The size is read only once the cell can hold its header: the first candidate starts
        // one byte below the content start, which may be the page's end.
        if (end - start < 4) {
            continue;
        }
        // A recorded size of zero cannot hold a cell: below a run of zeros the next candidate
        // is the highest whose size has a byte that is not.
        if (const std::size_t nonZeroEnd = endOfNonZero(page, layout.pointersEnd, start + 4);
            nonZeroEnd <= start + 2) {
            if (start + 4 >= zeroFrom) {
                zeroFrom = std::min(zeroFrom, nonZeroEnd);
            }
            start = nonZeroEnd - 2;
            continue;
        }
        const std::size_t recorded = bigEndian16(page, start + 2);
        if (recorded < end - start || start + recorded > layout.contentStart) {
            continue;
        }
        if (std::optional<FreedCell> cell = freedCellRecord(page, start, end - start)) {
            rows.add(rowOf(page, cell->table, std::move(cell->record), place));
            end = start;
            zeroFrom = end;
        }
    }
    carveRecords(page, layout.pointersEnd, end, zeroFrom, place, rows);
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
                                FoundRows& rows)
{
    std::optional<FreedCell> first = freedCellRecord(page, start, size);
    if (!first) {
        carveArea(page, start + 4, start + size, place, rows);
        return;
    }
    const std::size_t end = start + size;
    std::size_t rest = first->record.end;
    rows.add(rowOf(page, first->table, std::move(first->record), place));
    // Neighbouring freed cells merge into one block. A cell freed after the one before it keeps
    // its header; one freed first kept the header of its own block, whose size reaches at least
    // to the cell's end and at most to the merged block's.
    while (rest + 4 <= end) {
        const std::size_t recorded = bigEndian16(page, rest + 2);
        if (recorded < 4 || recorded > end - rest) {
            break;
        }
        std::optional<FreedCell> next = freedCellRecord(page, rest, recorded);
        if (!next) {
            break;
        }
        const std::size_t nextEnd = next->record.end;
        rows.add(rowOf(page, next->table, std::move(next->record), place));
        rest = nextEnd;
    }
    carveArea(page, rest, end, place, rows);
}

CarvedRow PageCarver::rowOf(std::string_view page, std::size_t table, DecodedRecord record, Place place)
{
    const std::string_view body = page.substr(record.bodyAt, record.end - record.bodyAt);
    return {table, std::nullopt, std::move(record.values), place, bodyHash(body), bodyKey(body), {}};
}

void PageCarver::carveArea(std::string_view page, std::size_t from, std::size_t to, Place place,
                           FoundRows& rows)
{
    carveRecords(page, from, to, to, place, rows);
}

void PageCarver::carveRecords(std::string_view page, std::size_t from, std::size_t to, std::size_t zeroFrom,
                              Place place, FoundRows& rows)
{
    if (!m_budget.seeking()) {
        return;
    }
    to = std::min(to, page.size());
    zeroFrom = std::min(zeroFrom, to);
    const std::string_view area = page.substr(0, to);
    std::size_t at = from;
    while (at < zeroFrom) {
        // Zero bytes start no record (no header size is zero).
        at = firstNonZero(area, at, zeroFrom);
        if (at == zeroFrom) {
            break;
        }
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
                rows.add(rowOf(page, table, std::move(*record), place));
                break;
            }
        }
        at = next;
    }
}

} // namespace lumidex::sqlitepages
