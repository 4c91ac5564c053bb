// Fuzz target: the decryption program's parsers of what an encrypted backup holds in the clear,
// the keybag of Manifest.plist and the archived MBFile record of a Manifest.db row; the first
// byte chooses which one reads the rest.
#include "tools/decrypt/Keybag.h"
#include "tools/decrypt/ManifestEntries.h"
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
        const decrypt::KeybagResult result = decrypt::parseKeybag(bytes);
        fuzz::expect(result.keybag.has_value() != !result.error.empty(), "a keybag or a reason, never both");
        if (result.keybag) {
            fuzz::expect(result.keybag->sha1Iterations > 0 &&
                             result.keybag->sha1Iterations <= decrypt::maximumSha1Iterations,
                         "the SHA-1 iteration count is capped");
            // A DPIC without its DPSL is never used, so only a used count must be capped.
            fuzz::expect(!result.keybag->doubleDerivation() ||
                             result.keybag->sha256Iterations <= decrypt::maximumSha256Iterations,
                         "the SHA-256 iteration count is capped");
            for (const decrypt::ClassKeyRecord& record : result.keybag->classes) {
                fuzz::expect(record.wrappedKey.size() <= bytes.size(),
                             "a wrapped key lies inside the keybag");
            }
        }
    } else {
        const decrypt::ManifestEntry entry = decrypt::parseArchivedFile(bytes);
        fuzz::expect(entry.encryptionKey.size() <= bytes.size(), "the key lies inside the record");
    }
    return 0;
}
