/*
 * Checks the SQLite magic and the header's fields, keeps the page size, usable size and free-list
 * start and count, and returns nothing at the first check that fails.
 */
#include "sqlitepages/DatabaseHeader.h"

#include <algorithm>

namespace lumidex::sqlitepages {

std::optional<DatabaseHeader> parseDatabaseHeader(std::string_view bytes, std::uint64_t fileSize)
{
    static constexpr std::string_view magic {"SQLite format 3\0", 16};
    if (bytes.size() < databaseHeaderSize || bytes.substr(0, magic.size()) != magic) {
        return std::nullopt;
    }
    DatabaseHeader header;
    const std::uint32_t storedSize = bigEndian16(bytes, 16);
    // A stored 1 stands for 65536, which the two-byte field cannot hold.
    header.pageSize = storedSize == 1 ? 65536 : storedSize;
    // x & (x - 1) is zero only for a power of two: 4096 & 4095 is 0.
    if (header.pageSize < 512 || header.pageSize > 65536 || (header.pageSize & (header.pageSize - 1)) != 0) {
        return std::nullopt;
    }
    const auto reserved = static_cast<unsigned char>(bytes[20]);
    header.usableSize = header.pageSize - reserved;
    if (header.usableSize < 480) {
        return std::nullopt;
    }
    // Pages come from the file size: 10000 bytes of 4096-byte pages give 2.
    header.pageCount = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(fileSize / header.pageSize, std::uint64_t {0xFFFFFFFF}));
    header.firstTrunkPage = bigEndian32(bytes, 32);
    header.freePageCount = bigEndian32(bytes, 36);
    const std::uint32_t encoding = bigEndian32(bytes, 56);
    header.utf8 = encoding == 0 || encoding == 1;
    if (!header.utf8) {
        return std::nullopt;
    }
    return header;
}

} // namespace lumidex::sqlitepages
