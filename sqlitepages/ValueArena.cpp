#include "sqlitepages/ValueArena.h"

#include <algorithm>
#include <cstring>

namespace lumidex::sqlitepages {

namespace {

// Blocks grow from small (most databases give a handful of rows) to this size.
constexpr std::size_t largestBlockBytes = 4 * 1024 * 1024;

} // namespace

std::string_view ValueArena::keep(std::string_view bytes)
{
    if (bytes.empty()) {
        return {};
    }
    if (bytes.size() > m_freeBytes) {
        // A value larger than a block gets a block of its own; the current block stays open.
        const std::size_t size = std::max(bytes.size(), m_nextBlockBytes);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        char* block = m_blocks.back().get();
        std::memcpy(block, bytes.data(), bytes.size());
        if (size > bytes.size()) {
            m_free = block + bytes.size();
            m_freeBytes = size - bytes.size();
        }
        m_nextBlockBytes = std::min(largestBlockBytes, m_nextBlockBytes * 2);
        return {block, bytes.size()};
    }
    char* copy = m_free;
    std::memcpy(copy, bytes.data(), bytes.size());
    m_free += bytes.size();
    m_freeBytes -= bytes.size();
    return {copy, bytes.size()};
}

} // namespace lumidex::sqlitepages
