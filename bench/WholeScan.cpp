/*
 * Scans one local backup to its end for the benchmarks and blocks until done. The backup is made
 * current before the source attaches, and the scan runs with no password and no event handlers.
 */
#include "bench/WholeScan.h"

#include "store/LocalBackupRecovery.h"

namespace lumidex::bench {

std::unique_ptr<ScanRun> scanWholeBackup(BackupReader& reader, const BackupSummary& summary)
{
    reader.setCurrentBackup(summary);
    auto source = std::make_unique<CLocalBuckupRecovery>();
    source->attach(&reader);
    auto scan = std::make_unique<ScanRun>(std::move(source), "", ScanEvents {});
    scan->start();
    scan->waitUntilFinished();
    return scan;
}

} // namespace lumidex::bench
