// The rows a carving has found so far, each body once: a row met again (a page's copy in the
// log, the same cell reached twice) is dropped as it is found, so that copies never fill the
// memory, and every row kept counts against the carving's memory budget.
#pragma once

#include "sqlitepages/CarvingBudget.h"
#include "sqlitepages/PageCarver.h"

#include <memory>
#include <vector>

namespace lumidex::sqlitepages {

class FoundRows
{
public:
    explicit FoundRows(CarvingBudget& budget)
        : m_budget(budget)
    { }

    // Whether a row with this body hash was kept already.
    bool contains(std::uint64_t bodyHash) const;
    // Starts loading what contains() will read for this hash, which is likely not in the caches.
    void prefetch(std::uint64_t bodyHash) const
    {
        __builtin_prefetch(m_slots.data() + (static_cast<std::size_t>(bodyHash) & (m_slots.size() - 1)));
    }
    // Keeps `row` unless its body was kept before or the memory budget is spent (which ends the
    // carving). The bytes its values view are copied into the rows' storage.
    void add(CarvedRow&& row);

    CarvingBudget& budget() { return m_budget; }
    std::vector<CarvedRow>& rows() { return m_rows; }

private:
    // Finds the slot of `bodyHash` in m_slots, or the empty slot where it would go.
    std::size_t slotOf(std::uint64_t bodyHash) const;
    void grow();

    CarvingBudget& m_budget;
    // The body hashes of the kept rows, open addressing with linear probing (the hashes are
    // already well mixed); a slot of 0 is empty, so the hash 0 is kept aside. A set of nodes
    // would cost a cache miss and an allocation for every cell looked up.
    std::vector<std::uint64_t> m_slots = std::vector<std::uint64_t>(1024);
    std::size_t m_used = 0;
    bool m_zeroKept = false;
    std::vector<CarvedRow> m_rows;
    std::shared_ptr<ValueArena> m_storage = std::make_shared<ValueArena>();
};

} // namespace lumidex::sqlitepages
