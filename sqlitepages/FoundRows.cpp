#include "sqlitepages/FoundRows.h"

namespace lumidex::sqlitepages {

namespace {

// What a kept row holds in memory: the row, its values, their bytes and its entry in the set.
std::uint64_t memoryOf(const CarvedRow& row)
{
    constexpr std::uint64_t hashEntry = 4 * sizeof(std::uint64_t); // its slot, at most half full

    std::uint64_t bytes = sizeof(CarvedRow) + hashEntry + row.values.size() * sizeof(Value);
    for (const Value& value : row.values) {
        bytes += value.bytes.size();
    }
    return bytes;
}

} // namespace

std::size_t FoundRows::slotOf(std::uint64_t bodyHash) const
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = static_cast<std::size_t>(bodyHash) & mask;
    while (m_slots[slot] != 0 && m_slots[slot] != bodyHash) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

bool FoundRows::contains(std::uint64_t bodyHash) const
{
    return bodyHash == 0 ? m_zeroKept : m_slots[slotOf(bodyHash)] == bodyHash;
}

void FoundRows::grow()
{
    std::vector<std::uint64_t> old(m_slots.size() * 2);
    old.swap(m_slots);
    for (const std::uint64_t hash : old) {
        if (hash != 0) {
            m_slots[slotOf(hash)] = hash;
        }
    }
}

void FoundRows::add(CarvedRow&& row)
{
    if (contains(row.bodyHash) || !m_budget.takeMemory(memoryOf(row))) {
        return;
    }
    if (row.bodyHash == 0) {
        m_zeroKept = true;
    } else {
        // At most half full, so that probes stay short.
        if (2 * (m_used + 1) > m_slots.size()) {
            grow();
        }
        m_slots[slotOf(row.bodyHash)] = row.bodyHash;
        ++m_used;
    }
    for (Value& value : row.values) {
        value.bytes = m_storage->keep(value.bytes);
    }
    row.storage = m_storage;
    m_rows.push_back(std::move(row));
}

} // namespace lumidex::sqlitepages
