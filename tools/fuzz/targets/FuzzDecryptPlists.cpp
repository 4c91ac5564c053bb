// Fuzz target: the property lists the decryption program reads before any key is known, through
// the code the program runs on them: Manifest.plist (binary or XML) and the archived MBFile
// record of a Manifest.db row; the first byte chooses which one reads the rest. Every input ends
// in a result or a reason within the fuzzer's memory and time limits: a list nested too deep or
// expanding too far is refused before libplist parses it.
#include "tools/decrypt/ManifestEntries.h"
#include "tools/decrypt/ManifestFiles.h"
#include "tools/fuzz/OutputChecks.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumidex;
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        const decrypt::ManifestPlist manifest = decrypt::parseManifestPlist(bytes);
        fuzz::expect(manifest.error.empty() || (manifest.keybag.empty() && !manifest.manifestKey),
                     "a keybag or a reason, never both");
        // Data is stored raw or in base64, so what is read out is never longer than the input.
        fuzz::expect(manifest.keybag.size() <= bytes.size(), "the keybag lies inside the list");
        fuzz::expect(!manifest.manifestKey || manifest.manifestKey->size() <= bytes.size(),
                     "the ManifestKey lies inside the list");
    } else {
        const decrypt::ManifestEntry entry = decrypt::parseArchivedFile(bytes);
        fuzz::expect(entry.error.empty() || entry.encryptionKey.empty(), "a key or a reason, never both");
        fuzz::expect(entry.encryptionKey.size() <= bytes.size(), "the key lies inside the record");
    }
    return 0;
}
