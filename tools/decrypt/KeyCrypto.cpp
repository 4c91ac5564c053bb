#include "tools/decrypt/KeyCrypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace lumidex::decrypt {

namespace {

Key pbkdf2(std::string_view secret, std::string_view salt, std::uint32_t iterations, const EVP_MD* digest)
{
    Key key {};
    // The secret of the second stage is binary: its length is always passed, never measured.
    if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          static_cast<int>(iterations), digest, static_cast<int>(key.size()),
                          key.data()) != 1) {
        throw std::runtime_error("key derivation failed");
    }
    return key;
}

} // namespace

Key deriveKeyEncryptionKey(std::string_view password, const Keybag& keybag)
{
    if (!keybag.doubleDerivation()) {
        return pbkdf2(password, keybag.salt, keybag.sha1Iterations, EVP_sha1());
    }
    Key first = pbkdf2(password, keybag.passwordSalt, keybag.sha256Iterations, EVP_sha256());
    const Key second = pbkdf2(std::string_view(reinterpret_cast<const char*>(first.data()), first.size()),
                              keybag.salt, keybag.sha1Iterations, EVP_sha1());
    // The first stage alone opens the backup as well as the password does.
    OPENSSL_cleanse(first.data(), first.size());
    return second;
}

std::optional<Key> unwrapKey(const Key& keyEncryptionKey, std::string_view wrapped)
{
    if (wrapped.size() != 40) {
        return std::nullopt;
    }
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    if (!context) {
        return std::nullopt;
    }
    EVP_CIPHER_CTX_set_flags(context.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    // EVP may write up to the input length plus one block.
    unsigned char output[40 + 16];
    int length = 0;
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_wrap(), nullptr, keyEncryptionKey.data(), nullptr) !=
            1 ||
        EVP_DecryptUpdate(context.get(), output, &length,
                          reinterpret_cast<const unsigned char*>(wrapped.data()),
                          static_cast<int>(wrapped.size())) != 1 ||
        length != 32) {
        return std::nullopt;
    }
    Key key;
    std::copy(output, output + 32, key.begin());
    return key;
}

} // namespace lumidex::decrypt
