// The write-ahead log beside a database ("<db>-wal"): a 32-byte header, then frames of a 24-byte
// header and one page each. Only the frames up to the last commit whose salts and running
// checksum hold are part of the database. Older page images are the committed frames that a later
// frame of the same page replaced, and the frames of an earlier generation of the log (other
// salts): rows that later frames overwrote or deleted live on there. Frames of this generation
// past the last commit, or past a checksum that fails, were never committed or are damaged: their
// rows were never deleted, so they are left out.
#pragma once

#include "sqlitepages/PageCarver.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace lumidex::sqlitepages {

struct WalRows
{
    std::vector<CarvedRow> older;                   // rows of page images that are not the page's newest
    std::unordered_set<std::uint64_t> newestBodies; // body hashes of every row in a newest page image
    std::unordered_set<std::uint32_t> pages;        // pages that a committed frame replaces
};

// Reads the log at `walPath` frame by frame (never whole), the intact cells of every table leaf
// page image through `carver`. A missing log, another page size or a damaged header give no
// rows; a damaged frame ends the committed part there. At most `rowLimit` older rows are kept.
WalRows readWalRows(const std::string& walPath, const DatabaseHeader& header, PageCarver& carver,
                    std::size_t rowLimit);

} // namespace lumidex::sqlitepages
