// The manifest's entries by file id, for the questions a scan asks many times: whether the
// manifest names a database's write-ahead log. A walk over hundreds of thousands of entries for
// each costs more than building this once, in one pass: 8 bytes a slot, at most four slots an
// entry.
#pragma once

#include "store/Manifest.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace lumidex {

class ManifestFileIds
{
public:
    // Indexes `manifest`, which must outlive the index unchanged.
    explicit ManifestFileIds(const std::vector<ManifestEntry>& manifest);

    // The first entry in manifest order with that file id, as a walk from the start would find
    // it; null when there is none.
    const ManifestEntry* find(std::string_view fileId) const;

private:
    const std::vector<ManifestEntry>& m_manifest;
    // Open addressing. A manifest is untrusted: ids made to share their hash could make probing
    // long, so an entry whose probe runs past a limit is kept in a list that every search reads
    // too (it stays empty for any real manifest).
    std::vector<std::uint64_t> m_slots; // hash tag and entry number + 1; 0 for a free slot
    std::vector<std::size_t> m_crowded; // entry numbers in manifest order
    std::size_t m_mask = 0;
};

} // namespace lumidex
