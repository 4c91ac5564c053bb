// The free list of a database file: trunk pages that each name the next trunk and a run of leaf
// pages. Deleted rows live on in these pages until SQLite hands them out again.
#pragma once

#include "sqlitepages/DatabaseHeader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumidex::sqlitepages {

// Reads page `number` (1-based) whole into `page`; false when it cannot.
using PageSource = std::function<bool(std::uint32_t number, std::string& page)>;

enum class PageRole : std::uint8_t
{
    InUse,
    FreeTrunk,
    FreeLeaf
};

struct FreeList
{
    std::vector<PageRole> roles; // by page number; index 0 unused
    // For each trunk page, the bytes at its start that hold the list itself.
    std::unordered_map<std::uint32_t, std::size_t> trunkListBytes;
};

// Follows the trunk chain from the header. Stops at a page number outside the file, a trunk met
// twice or a trunk that claims more leaves than fit: what was read before stays. Leaf numbers
// outside the file are skipped. Reads at most one page per trunk.
FreeList readFreeList(const DatabaseHeader& header, const PageSource& readPage);

} // namespace lumidex::sqlitepages
