// The 100-byte header at the start of an SQLite database file: the page size, the bytes each
// page keeps for extensions, where the free list starts and the text encoding.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumidex::sqlitepages {

constexpr std::size_t databaseHeaderSize = 100;

struct DatabaseHeader
{
    std::uint32_t pageSize = 0;
    std::uint32_t usableSize = 0;     // the page size less the reserved bytes at each page's end
    std::uint32_t pageCount = 0;      // whole pages in the file; a cut-short last page is left out
    std::uint32_t firstTrunkPage = 0; // 0 when the free list is empty
    std::uint32_t freePageCount = 0;
    bool utf8 = true;
};

// Reads the header from the file's first bytes. Returns nothing when they are not an SQLite
// header, the page size is not a power of two from 512 to 65536 (1 stands for 65536), the usable
// size is below 480 bytes or the text is not UTF-8 (the only encoding the carver reads).
std::optional<DatabaseHeader> parseDatabaseHeader(std::string_view bytes, std::uint64_t fileSize);

// Big-endian integers at `offset`, which the caller has checked to lie inside `bytes`.
inline std::uint32_t bigEndian16(std::string_view bytes, std::size_t offset)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset])) << 8) |
        static_cast<unsigned char>(bytes[offset + 1]);
}

inline std::uint32_t bigEndian32(std::string_view bytes, std::size_t offset)
{
    return (bigEndian16(bytes, offset) << 16) | bigEndian16(bytes, offset + 2);
}

} // namespace lumidex::sqlitepages
