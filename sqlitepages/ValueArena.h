// The memory that the texts and blobs of carved rows live in. A carving keeps a few hundred
// megabytes of row text at most; one allocation per value would cost a heap block and its
// page faults for each, so the bytes are copied into large blocks and the values view them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace lumidex::sqlitepages {

class ValueArena
{
public:
    ValueArena() = default;
    ValueArena(const ValueArena&) = delete;
    ValueArena& operator=(const ValueArena&) = delete;

    // Copies `bytes` into the arena; the copy lives as long as the arena.
    std::string_view keep(std::string_view bytes);

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr;
    std::size_t m_freeBytes = 0;
    std::size_t m_nextBlockBytes = 64 * 1024;
};

} // namespace lumidex::sqlitepages
