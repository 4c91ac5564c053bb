#include "sqlitepages/DeletedRowCarver.h"

#include "platform/Files.h"
#include "platform/ResultCodes.h"
#include "sqlitepages/DatabaseHeader.h"
#include "sqlitepages/FreeList.h"
#include "sqlitepages/WalFrames.h"

#include <algorithm>
#include <unordered_set>

namespace lumidex::sqlitepages {

namespace {

// The sequential pass reads this many bytes at a time (whole pages).
constexpr std::size_t blockBytes = 4 * 1024 * 1024;

class DatabaseCarving
{
public:
    DatabaseCarving(platform::InputFile& file, const DatabaseHeader& header,
                    const std::vector<TableShape>& tables, const std::function<bool()>& stopRequested)
        : m_file(file)
        , m_header(header)
        , m_stopRequested(stopRequested)
        , m_carver(tables, header,
                   [this](std::uint32_t number, std::string& page) { return readPage(number, page); })
    { }

    std::int32_t run(const std::string& walPath, std::vector<CarvedRow>& rows)
    {
        m_freeList = readFreeList(
            m_header, [this](std::uint32_t number, std::string& page) { return readPage(number, page); });
        m_wal = readWalRows(walPath, m_header, m_carver, mostCarvedRows);
        std::vector<CarvedRow> found;
        const std::int32_t read = readAllPages(found);
        for (CarvedRow& row : m_wal.older) {
            found.push_back(std::move(row));
        }
        // A row whose body a live cell or a newest log image holds was only moved or copied. The
        // live hashes are many (one per row of the database) and only looked up once at the end:
        // a sorted list costs far less than a hash set built cell by cell.
        std::sort(m_liveBodies.begin(), m_liveBodies.end());
        const auto isLive = [this](std::uint64_t hash) {
            return std::binary_search(m_liveBodies.begin(), m_liveBodies.end(), hash) ||
                m_wal.newestBodies.contains(hash);
        };
        std::unordered_set<std::uint64_t> kept;
        for (CarvedRow& row : found) {
            if (rows.size() >= mostCarvedRows) {
                break;
            }
            if (!isLive(row.bodyHash) && kept.insert(row.bodyHash).second) {
                rows.push_back(std::move(row));
            }
        }
        return read;
    }

private:
    bool readPage(std::uint32_t number, std::string& page)
    {
        page.resize(m_header.pageSize);
        std::size_t got = 0;
        const std::uint64_t offset = std::uint64_t {number - 1} * m_header.pageSize;
        return number >= 1 && number <= m_header.pageCount &&
            m_file.readAt(offset, page.data(), page.size(), got) == 0 && got == page.size();
    }

    void carvePage(std::uint32_t number, std::string_view page, std::vector<CarvedRow>& rows)
    {
        const std::size_t usable = m_header.usableSize;
        switch (m_freeList.roles[number]) {
        case PageRole::FreeTrunk:
            m_carver.carveArea(page, m_freeList.trunkListBytes[number], usable, Place::Freelist, rows);
            return;
        case PageRole::FreeLeaf:
            if (const auto layout = tableLeafLayout(page, 0, usable)) {
                m_carver.readCells(page, *layout, Place::Freelist, rows);
                m_carver.carveFreeSpace(page, *layout, Place::Freelist, rows);
            } else {
                m_carver.carveArea(page, 0, usable, Place::Freelist, rows);
            }
            return;
        case PageRole::InUse:
            break;
        }
        const auto layout = tableLeafLayout(page, number == 1 ? databaseHeaderSize : 0, usable);
        if (!layout) {
            return;
        }
        if (m_wal.pages.contains(number)) {
            // The log holds a newer image of this page: rows only this one has were deleted.
            m_carver.readCells(page, *layout, Place::Wal, rows);
        } else {
            m_carver.addBodyHashes(page, *layout, m_liveBodies);
        }
        m_carver.carveFreeSpace(page, *layout, std::nullopt, rows);
    }

    std::int32_t readAllPages(std::vector<CarvedRow>& rows)
    {
        const std::size_t pagesPerBlock = std::max<std::size_t>(1, blockBytes / m_header.pageSize);
        std::string block(pagesPerBlock * m_header.pageSize, '\0');
        std::uint32_t number = 1;
        while (number <= m_header.pageCount && rows.size() < mostCarvedRows) {
            if (m_stopRequested && m_stopRequested()) {
                return result::Stopped;
            }
            const std::size_t pages = std::min<std::size_t>(pagesPerBlock, m_header.pageCount - number + 1);
            std::size_t got = 0;
            const std::uint64_t offset = std::uint64_t {number - 1} * m_header.pageSize;
            if (const std::int32_t error =
                    m_file.readAt(offset, block.data(), pages * m_header.pageSize, got);
                error != 0) {
                return error;
            }
            const std::size_t whole = got / m_header.pageSize;
            for (std::size_t index = 0; index < whole; ++index) {
                carvePage(number + static_cast<std::uint32_t>(index),
                          std::string_view(block).substr(index * m_header.pageSize, m_header.pageSize), rows);
            }
            if (whole < pages) {
                break; // the file shrank while it was read
            }
            number += static_cast<std::uint32_t>(pages);
        }
        return 0;
    }

    platform::InputFile& m_file;
    DatabaseHeader m_header;
    const std::function<bool()>& m_stopRequested;
    PageCarver m_carver;
    FreeList m_freeList;
    WalRows m_wal;
    std::vector<std::uint64_t> m_liveBodies;
};

} // namespace

std::int32_t carveDeletedRows(const std::string& databasePath, const std::vector<TableShape>& tables,
                              std::vector<CarvedRow>& rows, const std::function<bool()>& stopRequested)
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
    DatabaseCarving carving(file, *header, tables, stopRequested);
    return carving.run(databasePath + "-wal", rows);
}

} // namespace lumidex::sqlitepages
