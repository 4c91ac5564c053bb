// The scan that several benchmarks start from: every step of a backup's scan, run to its end.
#pragma once

#include "store/BackupReader.h"
#include "store/ScanRun.h"

#include <memory>

namespace lumidex::bench {

// Makes `summary` the reader's current backup and scans it whole; the reader must outlive the
// scan, whose results are kept.
std::unique_ptr<ScanRun> scanWholeBackup(BackupReader& reader, const BackupSummary& summary);

} // namespace lumidex::bench
