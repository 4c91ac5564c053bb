#include "store/ManifestFileIds.h"

#include <functional>
#include <limits>

namespace lumidex {

namespace {

// How many slots a search looks at before it reads the list of crowded entries. With at most
// one entry in two slots, the runs of a real manifest stay far shorter.
constexpr std::size_t longestProbe = 32;

// A slot holds an entry's number + 1 in its low 32 bits (0 when free; the entries beyond go to
// the crowded list) and the high 32 bits of its id's hash, so that a probe reads the ids of the
// entries it passes only when their hash matches.
constexpr std::size_t slotNumbers = std::numeric_limits<std::uint32_t>::max() - 1;
constexpr std::uint64_t tagBits = 0xFFFFFFFF00000000ULL;

std::uint64_t hashOf(std::string_view text)
{
    return std::hash<std::string_view> {}(text);
}

std::size_t numberIn(std::uint64_t slot)
{
    return static_cast<std::size_t>(slot & ~tagBits) - 1;
}

} // namespace

ManifestFileIds::ManifestFileIds(const std::vector<ManifestEntry>& manifest)
    : m_manifest(manifest)
{
    std::size_t slots = 1;
    while (slots < 2 * manifest.size()) {
        slots *= 2;
    }
    m_slots.assign(slots, 0);
    m_mask = slots - 1;
    for (std::size_t number = 0; number < manifest.size(); ++number) {
        const std::string& fileId = manifest[number].fileId;
        const std::uint64_t hash = hashOf(fileId);
        bool placed = false;
        std::size_t slot = hash & m_mask;
        for (std::size_t probe = 0; probe < longestProbe && number < slotNumbers; ++probe) {
            const std::uint64_t held = m_slots[slot];
            if (held == 0) {
                m_slots[slot] = (hash & tagBits) | (number + 1);
                placed = true;
                break;
            }
            if ((held & tagBits) == (hash & tagBits) && manifest[numberIn(held)].fileId == fileId) {
                placed = true; // a later entry of the same id; the first one counts
                break;
            }
            slot = (slot + 1) & m_mask;
        }
        if (!placed) {
            m_crowded.push_back(number);
        }
    }
}

const ManifestEntry* ManifestFileIds::find(std::string_view fileId) const
{
    const std::uint64_t hash = hashOf(fileId);
    std::size_t found = m_manifest.size();
    std::size_t slot = hash & m_mask;
    for (std::size_t probe = 0; probe < longestProbe; ++probe) {
        const std::uint64_t held = m_slots[slot];
        if (held == 0) {
            break;
        }
        if ((held & tagBits) == (hash & tagBits) && m_manifest[numberIn(held)].fileId == fileId) {
            found = numberIn(held);
            break;
        }
        slot = (slot + 1) & m_mask;
    }
    // A crowded entry of the same id may come before the one in the table.
    for (const std::size_t number : m_crowded) {
        if (number >= found) {
            break;
        }
        if (m_manifest[number].fileId == fileId) {
            found = number;
            break;
        }
    }
    return found < m_manifest.size() ? &m_manifest[found] : nullptr;
}

} // namespace lumidex
