// Where a deleted record was found. Deleted rows live on in a database file until SQLite
// overwrites them; the readers mark each record they recover with the place it came from.
#pragma once

#include <cstdint>

namespace lumidex {

enum class DeletedSource : std::uint8_t
{
    None,            // a live row
    RecentlyDeleted, // the phone's own "Recently Deleted" keeping
    Wal,             // an older frame of the write-ahead log
    Freelist,        // a page on the database's free list
    Freeblock,       // a freed cell inside a table page
    Unallocated,     // the gap between a page's cell pointers and its cells
    Trash            // an app's own deleted folder or deletion mark, kept until the app purges the row
};

// The name the scan JSON gives the source; empty for a live row.
constexpr const char* deletedSourceName(DeletedSource source)
{
    switch (source) {
    case DeletedSource::RecentlyDeleted:
        return "recently-deleted";
    case DeletedSource::Wal:
        return "wal";
    case DeletedSource::Freelist:
        return "freelist";
    case DeletedSource::Freeblock:
        return "freeblock";
    case DeletedSource::Unallocated:
        return "unallocated";
    case DeletedSource::Trash:
        return "trash";
    case DeletedSource::None:
        break;
    }
    return "";
}

} // namespace lumidex
