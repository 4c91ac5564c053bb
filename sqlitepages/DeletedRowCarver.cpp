#include "sqlitepages/DeletedRowCarver.h"

#include "platform/Files.h"
#include "platform/ResultCodes.h"
#include "sqlitepages/BlockReader.h"
#include "sqlitepages/DatabaseHeader.h"
#include "sqlitepages/FoundRows.h"
#include "sqlitepages/FreeList.h"
#include "sqlitepages/WalFrames.h"

#include <algorithm>
#include <bit>
#include <iterator>

namespace lumidex::sqlitepages {

namespace {

// The sequential pass reads blocks of this many bytes (whole pages) on its reading thread, up to
// blocksAhead of them before the carving. A free-list page costs far more to carve than a used
// one, so the reader keeps a few MiB ready to carry the carving through a run of free pages.
constexpr std::size_t blockBytes = 1024 * 1024;
constexpr std::size_t blocksAhead = 8;

// The database as SQLite sees it now: each page's newest committed image in the log, else the
// file's page. Which pages are free, and how many there are, come from that view, so a page
// that the log freed or cut off no longer counts as live.
class DatabaseCarving
{
public:
    DatabaseCarving(platform::InputFile& file, const DatabaseHeader& header, const std::string& walPath,
                    const std::vector<TableShape>& tables, CarvingBudget& budget)
        : m_file(file)
        , m_fileHeader(header)
        , m_budget(budget)
        , m_wal(walPath, header, budget)
        , m_newestHeader(newestHeader())
        , m_carver(
              tables, m_newestHeader,
              [this](std::uint32_t number, std::string& page) { return readNewestPage(number, page); },
              budget)
        , m_found(budget)
    { }

    std::int32_t run(std::vector<CarvedRow>& rows)
    {
        m_budget.setInputPages(std::uint64_t {m_fileHeader.pageCount} + m_wal.frameCount());
        m_budget.work().databasePages = m_newestHeader.pageCount;
        m_freeList = readFreeList(m_newestHeader, [this](std::uint32_t number, std::string& page) {
            return readNewestPage(number, page);
        });
        if (const std::int32_t read = readAllPages(); read != 0) {
            return read;
        }
        const auto inUse = [this](std::uint32_t number) { return isInUse(number); };
        m_liveComplete = m_liveComplete && m_wal.carve(m_carver, inUse, m_found, m_liveKeys);
        if (m_budget.stopped() || !m_liveComplete) {
            // Without every live cell a moved row cannot be told from a deleted one.
            return m_budget.result();
        }
        const std::vector<bool> moved = movedRows();
        if (m_budget.stopped()) {
            return m_budget.result();
        }
        // The deleted rows close up in place and then move over whole, not row by row.
        std::vector<CarvedRow>& found = m_found.rows();
        std::size_t kept = 0;
        for (std::size_t index = 0; index < found.size(); ++index) {
            if (moved[index]) {
                continue;
            }
            if (rows.size() + kept >= m_budget.limits().rows) {
                m_budget.noteLimit();
                break;
            }
            if (kept != index) {
                found[kept] = std::move(found[index]);
            }
            ++kept;
        }
        found.resize(kept);
        if (rows.empty()) {
            rows = std::move(found);
        } else {
            rows.insert(rows.end(), std::make_move_iterator(found.begin()),
                        std::make_move_iterator(found.end()));
        }
        return m_budget.result();
    }

private:
    // Which found rows a live cell holds: those were only moved or copied. The live cells gave
    // cheap keys with their pages, one per row of the database; a found row whose key no live
    // cell has was deleted, and for the few others the pages that name their keys are read again
    // and the hashes of the cells with those keys compared. A page that cannot be read again
    // leaves its keys' rows out.
    std::vector<bool> movedRows()
    {
        const std::vector<CarvedRow>& found = m_found.rows();
        std::vector<bool> moved(found.size(), false);
        if (found.empty()) {
            return moved;
        }
        // The live keys are many more than the found rows: a bit for each found row's key sifts
        // out nearly all of them before any is sorted.
        const unsigned filterBits =
            std::clamp(static_cast<unsigned>(std::bit_width(found.size())) + 4, 10u, 24u);
        std::vector<std::uint64_t> filter((std::size_t {1} << filterBits) / 64);
        const auto filterSlot = [filterBits](std::uint32_t key) { return key >> (32 - filterBits); };
        const auto setBit = [&filter, &filterSlot](std::uint32_t key) {
            filter[filterSlot(key) / 64] |= std::uint64_t {1} << (filterSlot(key) % 64);
        };
        const auto hasBit = [&filter, &filterSlot](std::uint32_t key) {
            return (filter[filterSlot(key) / 64] & (std::uint64_t {1} << (filterSlot(key) % 64))) != 0;
        };
        for (const CarvedRow& row : found) {
            setBit(row.bodyKey);
        }
        std::erase_if(m_liveKeys, [&hasBit](std::uint64_t live) {
            return !hasBit(static_cast<std::uint32_t>(live >> 32));
        });
        std::sort(m_liveKeys.begin(), m_liveKeys.end());
        m_liveKeys.erase(std::unique(m_liveKeys.begin(), m_liveKeys.end()), m_liveKeys.end());
        // The same bits, set now by the live keys left, spare most found rows their search.
        std::fill(filter.begin(), filter.end(), 0);
        for (const std::uint64_t live : m_liveKeys) {
            setBit(static_cast<std::uint32_t>(live >> 32));
        }
        const auto liveWithKey = [this](std::uint32_t key) {
            return std::lower_bound(m_liveKeys.begin(), m_liveKeys.end(), std::uint64_t {key} << 32);
        };
        std::vector<std::uint32_t> suspectKeys;
        for (const CarvedRow& row : found) {
            if (!hasBit(row.bodyKey)) {
                continue;
            }
            const auto live = liveWithKey(row.bodyKey);
            if (live != m_liveKeys.end() && (*live >> 32) == row.bodyKey) {
                suspectKeys.push_back(row.bodyKey);
            }
        }
        if (suspectKeys.empty()) {
            return moved;
        }
        std::sort(suspectKeys.begin(), suspectKeys.end());
        suspectKeys.erase(std::unique(suspectKeys.begin(), suspectKeys.end()), suspectKeys.end());
        // Each page at most once, however many keys name it.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pageKeys;
        for (const std::uint32_t key : suspectKeys) {
            for (auto live = liveWithKey(key); live != m_liveKeys.end() && (*live >> 32) == key; ++live) {
                pageKeys.emplace_back(static_cast<std::uint32_t>(*live), key);
            }
        }
        std::sort(pageKeys.begin(), pageKeys.end());
        std::vector<std::uint64_t> liveHashes;
        std::vector<std::uint32_t> unreadKeys;
        std::string page;
        for (std::size_t at = 0; at < pageKeys.size();) {
            const std::uint32_t number = pageKeys[at].first;
            std::size_t end = at;
            while (end < pageKeys.size() && pageKeys[end].first == number) {
                ++end;
            }
            if (!m_budget.step()) {
                return moved;
            }
            const std::optional<LeafLayout> layout = readNewestPage(number, page)
                ? tableLeafLayout(page, number == 1 ? databaseHeaderSize : 0, m_fileHeader.usableSize)
                : std::nullopt;
            if (layout) {
                m_carver.addBodyHashes(page, *layout, suspectKeys, liveHashes);
            } else {
                for (; at < end; ++at) {
                    unreadKeys.push_back(pageKeys[at].second);
                }
            }
            at = end;
        }
        std::sort(liveHashes.begin(), liveHashes.end());
        std::sort(unreadKeys.begin(), unreadKeys.end());
        for (std::size_t index = 0; index < found.size(); ++index) {
            moved[index] = std::binary_search(liveHashes.begin(), liveHashes.end(), found[index].bodyHash) ||
                std::binary_search(unreadKeys.begin(), unreadKeys.end(), found[index].bodyKey);
        }
        return moved;
    }

    DatabaseHeader newestHeader()
    {
        DatabaseHeader header = m_fileHeader;
        // Every page the file does not hold must be in the log, which bounds a hostile size.
        if (m_wal.committedPageCount() != 0) {
            header.pageCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(
                m_wal.committedPageCount(), std::uint64_t {m_fileHeader.pageCount} + m_wal.frameCount()));
        }
        std::string first;
        if (m_wal.readNewestImage(1, first)) {
            header.firstTrunkPage = bigEndian32(first, 32);
            header.freePageCount = bigEndian32(first, 36);
        }
        return header;
    }

    bool readNewestPage(std::uint32_t number, std::string& page)
    {
        if (m_wal.readNewestImage(number, page)) {
            return true;
        }
        page.resize(m_fileHeader.pageSize);
        std::size_t got = 0;
        const std::uint64_t offset = std::uint64_t {number - 1} * m_fileHeader.pageSize;
        return number >= 1 && number <= m_fileHeader.pageCount &&
            m_file.readAt(offset, page.data(), page.size(), got) == 0 && got == page.size();
    }

    bool isInUse(std::uint32_t number) const
    {
        return number >= 1 && number <= m_newestHeader.pageCount &&
            m_freeList.roles[number] == PageRole::InUse;
    }

    void carvePage(std::uint32_t number, std::string_view page)
    {
        const std::size_t usable = m_fileHeader.usableSize;
        const auto layout = tableLeafLayout(page, number == 1 ? databaseHeaderSize : 0, usable);
        if (m_wal.hasNewestImage(number)) {
            // The log holds a newer image of this page: rows only this one has were deleted.
            if (layout) {
                m_carver.readCells(page, *layout, Place::Wal, m_found);
                m_carver.carveFreeSpace(page, *layout, std::nullopt, m_found);
            }
            return;
        }
        const PageRole role =
            number <= m_newestHeader.pageCount ? m_freeList.roles[number] : PageRole::FreeLeaf;
        switch (role) {
        case PageRole::FreeTrunk:
            m_carver.carveArea(page, m_freeList.trunkListBytes[number], usable, Place::Freelist, m_found);
            return;
        case PageRole::FreeLeaf:
            if (layout) {
                m_carver.readCells(page, *layout, Place::Freelist, m_found);
                m_carver.carveFreeSpace(page, *layout, Place::Freelist, m_found);
            } else {
                m_carver.carveArea(page, 0, usable, Place::Freelist, m_found);
            }
            return;
        case PageRole::InUse:
            break;
        }
        if (!layout) {
            return;
        }
        if (m_liveComplete) {
            m_liveComplete = m_budget.takeLiveCells(m_carver.addBodyKeys(page, *layout, number, m_liveKeys));
        }
        m_carver.carveFreeSpace(page, *layout, std::nullopt, m_found);
    }

    std::int32_t readAllPages()
    {
        const std::size_t pageSize = m_fileHeader.pageSize;
        // readAt only reads the descriptor, so the carving may read overflow pages meanwhile.
        BlockReader reader([this](std::uint64_t offset, char* buffer, std::size_t capacity,
                                  std::size_t& got) { return m_file.readAt(offset, buffer, capacity, got); },
                           pageSize, m_fileHeader.pageCount, blockBytes / pageSize, blocksAhead);
        BlockReader::Block block;
        while (m_liveComplete) {
            if (const std::int32_t error = reader.next(block); error != 0) {
                return error;
            }
            if (block.pages.empty()) {
                break; // the last page, or the file shrank while it was read
            }
            for (std::size_t at = 0; at < block.pages.size(); at += pageSize) {
                if (!m_budget.step()) {
                    return 0;
                }
                carvePage(block.firstPage + static_cast<std::uint32_t>(at / pageSize),
                          block.pages.substr(at, pageSize));
            }
        }
        return 0;
    }

    platform::InputFile& m_file;
    DatabaseHeader m_fileHeader;
    CarvingBudget& m_budget;
    WalFrames m_wal;
    DatabaseHeader m_newestHeader;
    PageCarver m_carver;
    FoundRows m_found;
    FreeList m_freeList;
    std::vector<std::uint64_t> m_liveKeys; // PageCarver::addBodyKeys
    bool m_liveComplete = true;
};

} // namespace

std::int32_t carveDeletedRows(const std::string& databasePath, const std::vector<TableShape>& tables,
                              std::vector<CarvedRow>& rows, const std::function<bool()>& stopRequested,
                              const CarvingLimits& limits, CarvingWork* work)
{
    platform::InputFile file;
    if (const std::int32_t opened = file.open(databasePath, platform::LinkPolicy::Refuse); opened != 0) {
        return opened;
    }
    std::string first(databaseHeaderSize, '\0');
    std::size_t got = 0;
    if (const std::int32_t error = file.readAt(0, first.data(), first.size(), got); error != 0) {
        return error;
    }
    const auto header = parseDatabaseHeader(std::string_view(first).substr(0, got), file.size());
    if (!header || header->pageCount == 0 || tables.empty()) {
        return 0;
    }
    CarvingBudget budget(limits, stopRequested);
    DatabaseCarving carving(file, *header, databasePath + "-wal", tables, budget);
    const std::int32_t result = carving.run(rows);
    if (work) {
        *work = budget.work();
    }
    return result;
}

std::int32_t carveDeletedRows(const std::string& databasePath, const std::vector<TableShape>& tables,
                              std::vector<CarvedRow>& rows, const std::function<bool()>& stopRequested)
{
    return carveDeletedRows(databasePath, tables, rows, stopRequested, CarvingLimits {}, nullptr);
}

} // namespace lumidex::sqlitepages
