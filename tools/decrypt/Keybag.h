// The backup keybag of Manifest.plist: a run of records (4-letter tag, 4-byte big-endian length,
// value). The header carries the salts and iteration counts of the key derivation; each later
// UUID opens the record of one protection class with its wrapped key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex::decrypt {

// Iteration counts above these are refused: a hostile keybag must not hold the program for hours.
constexpr std::uint32_t maximumSha1Iterations = 10'000'000;
constexpr std::uint32_t maximumSha256Iterations = 100'000'000;

struct ClassKeyRecord
{
    std::uint32_t protectionClass = 0;
    std::uint32_t wrap = 0;    // 2: wrapped with the password key; bit 1 set: also with the device key
    std::uint32_t keyType = 0; // 0: AES
    std::string wrappedKey;    // WPKY, 40 bytes when usable
};

struct Keybag
{
    std::string salt;                   // SALT of the SHA-1 stage
    std::uint32_t sha1Iterations = 0;   // ITER
    std::string passwordSalt;           // DPSL of the SHA-256 stage (iOS 10.2 and later)
    std::uint32_t sha256Iterations = 0; // DPIC
    bool doubleDerivation() const { return !passwordSalt.empty() && sha256Iterations > 0; }
    std::vector<ClassKeyRecord> classes;
};

struct KeybagResult
{
    std::optional<Keybag> keybag;
    std::string error; // why there is none
};

// Parses the keybag bytes with every length checked against what is left; unknown tags are
// skipped. A cut record, a missing SALT or ITER, a zero or too high iteration count give an
// error text and no keybag.
KeybagResult parseKeybag(std::string_view bytes);

} // namespace lumidex::decrypt
