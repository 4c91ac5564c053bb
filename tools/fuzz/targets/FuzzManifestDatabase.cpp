// Fuzz target: the Manifest.db reader on a mutated database file (structure-aware mutation of
// the fixture manifests, see DatabaseFuzzMutator.cpp).
#include "platform/ResultCodes.h"
#include "store/Manifest.h"
#include "tools/fuzz/FuzzReadLimits.h"
#include "tools/fuzz/OutputChecks.h"
#include "tools/fuzz/ScratchFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumidex;
    const ReadScope limits(nullptr, fuzz::fuzzReadLimits());
    const std::string path = fuzz::writeScratchFile("Manifest.db", data, size);
    std::vector<ManifestEntry> entries;
    const std::int32_t read = readManifestDatabase(path, entries);
    fuzz::expect(read == result::Success || read == result::SqlFailed || read == result::ReadLimitReached ||
                     (read > 0 && read < 1000),
                 "Manifest.db result is 0, 1006, 1007 or SQLite's code");
    return 0;
}
