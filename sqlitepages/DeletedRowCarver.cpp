#include "sqlitepages/DeletedRowCarver.h"

#include "platform/Files.h"
#include "platform/ResultCodes.h"
#include "sqlitepages/DatabaseHeader.h"
#include "sqlitepages/FoundRows.h"
#include "sqlitepages/FreeList.h"
#include "sqlitepages/WalFrames.h"

#include <algorithm>

namespace lumidex::sqlitepages {

namespace {

// The sequential pass reads this many bytes at a time (whole pages): few enough that a block
// is still in the cache when its pages are hashed and carved.
constexpr std::size_t blockBytes = 1024 * 1024;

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
        m_liveComplete = m_liveComplete && m_wal.carve(m_carver, inUse, m_found, m_liveBodies);
        if (m_budget.stopped() || !m_liveComplete) {
            // Without every live cell a moved row cannot be told from a deleted one.
            return m_budget.result();
        }
        // A row whose body a live cell holds was only moved or copied. The live hashes are many
        // (one per row of the database) and only looked up once at the end: a sorted list costs
        // far less than a hash set built cell by cell.
        std::sort(m_liveBodies.begin(), m_liveBodies.end());
        for (CarvedRow& row : m_found.rows()) {
            if (std::binary_search(m_liveBodies.begin(), m_liveBodies.end(), row.bodyHash)) {
                continue;
            }
            if (rows.size() >= m_budget.limits().rows) {
                m_budget.noteLimit();
                break;
            }
            rows.push_back(std::move(row));
        }
        return m_budget.result();
    }

private:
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
            m_liveComplete = m_budget.takeLiveCells(m_carver.addBodyHashes(page, *layout, m_liveBodies));
        }
        m_carver.carveFreeSpace(page, *layout, std::nullopt, m_found);
    }

    std::int32_t readAllPages()
    {
        const std::size_t pageSize = m_fileHeader.pageSize;
        const std::size_t pagesPerBlock = std::max<std::size_t>(1, blockBytes / pageSize);
        std::string block(pagesPerBlock * pageSize, '\0');
        std::uint32_t number = 1;
        while (number <= m_fileHeader.pageCount && m_liveComplete) {
            const std::size_t pages =
                std::min<std::size_t>(pagesPerBlock, m_fileHeader.pageCount - number + 1);
            std::size_t got = 0;
            const std::uint64_t offset = std::uint64_t {number - 1} * pageSize;
            if (const std::int32_t error = m_file.readAt(offset, block.data(), pages * pageSize, got);
                error != 0) {
                return error;
            }
            const std::size_t whole = got / pageSize;
            for (std::size_t index = 0; index < whole; ++index) {
                if (!m_budget.step()) {
                    return 0;
                }
                carvePage(number + static_cast<std::uint32_t>(index),
                          std::string_view(block).substr(index * pageSize, pageSize));
            }
            if (whole < pages) {
                break; // the file shrank while it was read
            }
            number += static_cast<std::uint32_t>(pages);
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
    std::vector<std::uint64_t> m_liveBodies;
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
