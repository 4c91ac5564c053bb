// Fuzz target: the Info.plist line reader on arbitrary bytes. Whatever the file holds, the
// summary is read and its display name is valid UTF-8.
#include "platform/ResultCodes.h"
#include "store/InfoPlist.h"
#include "tools/fuzz/OutputChecks.h"
#include "tools/fuzz/ScratchFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumidex;
    fuzz::writeScratchFile("Info.plist", data, size);
    BackupSummary summary;
    const std::int32_t read = readInfoPlist(fuzz::scratchFolder(), summary);
    fuzz::expect(read == result::Success, "an Info.plist that exists is read");
    fuzz::expect(summary.folderPath == fuzz::scratchFolder(), "the summary names its folder");
    fuzz::expectValidText(summary.displayName, "display name is UTF-8");
    return 0;
}
