// Fuzz target: the Manifest.mbdb reader on arbitrary bytes. Every entry it keeps must name the
// stored file that its domain and path hash to.
#include "platform/ResultCodes.h"
#include "store/Manifest.h"
#include "tools/fuzz/OutputChecks.h"
#include "tools/fuzz/ScratchFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumidex;
    const std::string path = fuzz::writeScratchFile("Manifest.mbdb", data, size);
    std::vector<ManifestEntry> entries;
    const std::int32_t read = readManifestMbdb(path, entries);
    fuzz::expect(read == result::Success || read == result::Missing, "mbdb result is 0 or 87");
    fuzz::expect(read == result::Success || entries.empty(), "a refused mbdb gives no entries");
    for (const ManifestEntry& entry : entries) {
        fuzz::expect(entry.fileId == sha1Hex(entry.domainPath), "mbdb file id is the SHA-1 of its name");
    }
    return 0;
}
