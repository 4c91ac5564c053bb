// SHA-1 from OpenSSL's libcrypto, for the hashed names of stored files, and the test of a name's
// form.
#include "store/Manifest.h"

#include <openssl/sha.h>

#include <array>
#include <string_view>

namespace lumidex {

std::string sha1Hex(std::string_view text)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex(2 * SHA_DIGEST_LENGTH, '0');
    for (std::size_t index = 0; index < SHA_DIGEST_LENGTH; ++index) {
        hex[2 * index] = digits[digest[index] >> 4];
        hex[2 * index + 1] = digits[digest[index] & 0x0F];
    }
    return hex;
}

bool isFileId(std::string_view text)
{
    if (text.size() != 2 * SHA_DIGEST_LENGTH) {
        return false;
    }
    // A table and no early exit: digits and letters come in random order in every row of a
    // manifest, and a branch per character would be mispredicted half the time.
    static constexpr std::array<bool, 256> isDigit = [] {
        std::array<bool, 256> table {};
        for (char digit : std::string_view("0123456789abcdef")) {
            table[static_cast<unsigned char>(digit)] = true;
        }
        return table;
    }();
    bool digits = true;
    for (const char character : text) {
        digits &= isDigit[static_cast<unsigned char>(character)];
    }
    return digits;
}

} // namespace lumidex
