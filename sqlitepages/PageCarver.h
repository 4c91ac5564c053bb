// Reading the rows of one database page: the intact cells of a table leaf page, and the records
// that deleted cells left in its free blocks, in its unallocated gap and in free pages. Every
// candidate must fit one of the tables it is told about (sqlitepages/RecordFormat.h).
#pragma once

#include "sqlitepages/CarvingBudget.h"
#include "sqlitepages/FreeList.h"
#include "sqlitepages/RecordFormat.h"
#include "sqlitepages/ValueArena.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace lumidex::sqlitepages {

class FoundRows;

// Where a carved row was found.
enum class Place : std::uint8_t
{
    Wal,
    Freelist,
    Freeblock,
    Unallocated
};

struct CarvedRow
{
    std::size_t table = 0;             // index into the tables the carver was given
    std::optional<std::int64_t> rowId; // known only where the cell's start survived
    std::vector<Value> values;
    Place place = Place::Freelist;
    std::uint64_t bodyHash = 0; // of the body bytes in the cell's page (sqlitepages/RecordFormat.h)
    std::uint32_t bodyKey = 0;  // the cheap key of the same bytes
    // Keeps the bytes that the texts and blobs of `values` view; shared by the rows of a carving.
    std::shared_ptr<const ValueArena> storage;
};

// The header of a table leaf page (type 13), checked against the page.
struct LeafLayout
{
    std::size_t headerAt = 0; // 100 on page 1, else 0
    std::size_t cellCount = 0;
    std::size_t pointersEnd = 0;  // the end of the cell pointer array
    std::size_t contentStart = 0; // the start of the cell content area
    std::size_t firstFreeblock = 0;
};

// Reads the leaf page header at `headerAt`; nothing when the page is no table leaf page or its
// header does not fit inside the page's `usableSize` bytes.
std::optional<LeafLayout> tableLeafLayout(std::string_view page, std::size_t headerAt,
                                          std::size_t usableSize);

// The hash of the body bytes that a cell holds on its own page (for a payload that overflows,
// the start of its body), which a live cell and every intact copy of it share.
std::optional<std::uint64_t> localBodyHash(std::string_view localPayload);

class PageCarver
{
public:
    // `tables` and `budget` must outlive the carver. `readPage` fetches overflow pages; it may
    // be empty, and then rows whose payload overflows are left out.
    PageCarver(const std::vector<TableShape>& tables, const DatabaseHeader& header, PageSource readPage,
               CarvingBudget& budget);

    // The rows of the page's intact cells that fit a table. Each cell offset is read once, cells
    // that overlap one another are refused (a sound page has none), a body already found is not
    // decoded again, and the overflow chains of one image share a budget and may not share pages.
    void readCells(std::string_view page, const LeafLayout& layout, Place place, FoundRows& rows);

    // Adds the cheap body key (sqlitepages/RecordFormat.h) of every intact cell of the page, as
    // readCells would give it, in the high 32 bits and `pageNumber` in the low, so that a key
    // that matches names the page to compare hashes on. Neither decodes the cells nor follows
    // their overflow chains. Returns how many it added.
    std::size_t addBodyKeys(std::string_view page, const LeafLayout& layout, std::uint32_t pageNumber,
                            std::vector<std::uint64_t>& keys) const;
    // Adds the body hash of each intact cell of the page whose body key `keys` (sorted) holds.
    void addBodyHashes(std::string_view page, const LeafLayout& layout,
                       const std::vector<std::uint32_t>& keys, std::vector<std::uint64_t>& hashes) const;

    // The records in the page's free blocks and its unallocated gap; `place` overrides both
    // places when given (a page that is itself free).
    void carveFreeSpace(std::string_view page, const LeafLayout& layout, std::optional<Place> place,
                        FoundRows& rows);

    // Every record that lies whole in bytes [from, to) of the page, tried at each offset.
    void carveArea(std::string_view page, std::size_t from, std::size_t to, Place place, FoundRows& rows);

private:
    struct FreedCell
    {
        std::size_t table = 0;
        DecodedRecord record;
    };
    // The record of a freed cell that starts at `start`, its first four bytes overwritten.
    std::optional<FreedCell> freedCellRecord(std::string_view page, std::size_t start,
                                             std::size_t size) const;
    void carveFreeblock(std::string_view page, std::size_t start, std::size_t size, Place place,
                        FoundRows& rows);
    static CarvedRow rowOf(std::string_view page, std::size_t table, DecodedRecord record, Place place);
    void carveUnallocated(std::string_view page, const LeafLayout& layout, Place place, FoundRows& rows);
    // carveArea, where bytes [zeroFrom, to) are known to be zero and start no record.
    void carveRecords(std::string_view page, std::size_t from, std::size_t to, std::size_t zeroFrom,
                      Place place, FoundRows& rows);
    struct CellPayload
    {
        std::size_t start = 0;
        std::int64_t rowId = 0;
        std::size_t payloadAt = 0;
        std::size_t localSize = 0;
        std::uint64_t payloadSize = 0;
        // Just past the cell: its local payload and, when it overflows, the first page number.
        std::size_t end() const { return payloadAt + localSize + (localSize != payloadSize ? 4 : 0); }
    };
    std::optional<CellPayload> cellAt(std::string_view page, const LeafLayout& layout,
                                      std::size_t cellStart) const;
    // The intact cells of the page, each offset once and none that overlaps another; valid until
    // the next call.
    const std::vector<CellPayload>& separateCells(std::string_view page, const LeafLayout& layout);
    // The whole payload of an overflowing cell, or nothing when its chain is broken, meets a page
    // another chain of this image took, or passes the image's or the carving's budget.
    std::optional<std::string> overflowingPayload(std::string_view page, const CellPayload& cell);
    std::size_t localPayloadSize(std::uint64_t payloadSize) const;

    const std::vector<TableShape>& m_tables;
    DatabaseHeader m_header;
    PageSource m_readPage;
    CarvingBudget& m_budget;
    std::string m_overflowPage;
    // Reused from page to page: separateCells' cell offsets and cells, and readCells' hashes of
    // those cells' bodies.
    std::vector<std::uint16_t> m_cellStarts;
    std::vector<CellPayload> m_cells;
    std::vector<std::uint64_t> m_cellHashes;
    std::unordered_set<std::uint32_t> m_imageOverflowPages; // taken by the chains of the image read
    std::uint64_t m_imageOverflowPagesLeft = 0;
    std::size_t m_shortestHeader = 0; // the least header size of any table's record
    bool m_rowIdFirst = false;        // whether every table starts with its row-id column
};

} // namespace lumidex::sqlitepages
