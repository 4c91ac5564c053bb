// Copies of stored files in 64 KiB chunks with progress reports: the copies that recover writes,
// and the preview copies.
#pragma once

#include "records/Progress.h"

#include <cstdint>
#include <string>

namespace lumidex {

constexpr std::size_t copyChunkSize = 65536;

// Copies the stored file `source` to the new file `destination` (its folder is created). The
// source is a file of a backup: a symbolic link there is refused (ELOOP). The destination is
// never replaced: when anything is at its path the copy fails with EEXIST.
// After each chunk it reports (percent so far, 0, destination); a non-zero answer stops the
// copy and becomes the result. An empty source gives an empty destination, result 0 and no
// report. A folder, source or destination that cannot be made or opened gives the system's
// code for why; a failed read or write ends the copy with the system's code (reported with the
// chunk's percent), since going on would leave a file with a piece missing. Whenever the
// result is above zero, (100, result, destination) is reported last, so a recover run always
// hears how an item ended.
std::int32_t copyFileWithProgress(const std::string& source, const std::string& destination,
                                  const CopyProgressCallback& progress);

// Copies the stored file `source` to `destination` whole (the preview copies), reporting bytes
// copied x 100 / size after each chunk and always 100 at the end, failures included. A source
// that is a symbolic link is refused. An earlier file or link of this user at `destination` is
// removed first (a link is never followed); the copy is a new file only this user may read. A
// copy that fails or is stopped is deleted. Returns 0, 87 when the source cannot be opened or
// the destination cannot be made, the system's code of a failed read or write, or the non-zero
// answer that stopped it.
std::int32_t copyFileForPreview(const std::string& source, const std::string& destination,
                                const ProgressCallback& progress);

} // namespace lumidex
