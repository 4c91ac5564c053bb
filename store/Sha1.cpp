// SHA-1 from OpenSSL's libcrypto, for the hashed names of stored files, and the test of a name's
// form.
#include "store/Manifest.h"

#include <openssl/sha.h>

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
    return text.size() == 2 * SHA_DIGEST_LENGTH && text.find_first_not_of("0123456789abcdef") == text.npos;
}

} // namespace lumidex
