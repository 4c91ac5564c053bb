/*
 * Walks the trunk chain from the header, marks each trunk and the leaves it names in a role table
 * indexed by page number, and notes how many leading bytes of each trunk the list itself fills.
 */
#include "sqlitepages/FreeList.h"

namespace lumidex::sqlitepages {

FreeList readFreeList(const DatabaseHeader& header, const PageSource& readPage)
{
    FreeList list;
    list.roles.assign(static_cast<std::size_t>(header.pageCount) + 1, PageRole::InUse);
    // Each trunk spends 8 bytes on the next trunk and the leaf count, then 4 per leaf: 4096 usable
    // bytes fit 1022.
    const std::size_t mostLeaves = header.usableSize / 4 - 2;
    std::string page;
    std::uint32_t trunk = header.firstTrunkPage;
    // A trunk already marked ends a looping chain.
    while (trunk >= 2 && trunk <= header.pageCount && list.roles[trunk] == PageRole::InUse) {
        if (!readPage(trunk, page)) {
            break;
        }
        list.roles[trunk] = PageRole::FreeTrunk;
        const std::uint32_t leafCount = bigEndian32(page, 4);
        if (leafCount > mostLeaves) {
            list.trunkListBytes[trunk] = 8;
            break;
        }
        list.trunkListBytes[trunk] = 8 + 4 * std::size_t {leafCount};
        for (std::uint32_t index = 0; index < leafCount; ++index) {
            const std::uint32_t leaf = bigEndian32(page, 8 + 4 * std::size_t {index});
            if (leaf >= 2 && leaf <= header.pageCount && list.roles[leaf] == PageRole::InUse) {
                list.roles[leaf] = PageRole::FreeLeaf;
            }
        }
        trunk = bigEndian32(page, 0);
    }
    return list;
}

} // namespace lumidex::sqlitepages
