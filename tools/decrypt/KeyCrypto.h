// The key arithmetic of encrypted backups on OpenSSL: the password derivation (PBKDF2) and the
// RFC 3394 unwrap of class keys, file keys and the ManifestKey.
#pragma once

#include "tools/decrypt/Keybag.h"

#include <array>
#include <optional>
#include <string_view>

namespace lumidex::decrypt {

using Key = std::array<unsigned char, 32>;

// The key that unwraps the class keys: PBKDF2-HMAC-SHA1 over the password with SALT and ITER,
// and for iOS 10.2 and later first PBKDF2-HMAC-SHA256 with DPSL and DPIC. The slow part; call once.
Key deriveKeyEncryptionKey(std::string_view password, const Keybag& keybag);

// RFC 3394 unwrap of a 40-byte wrapped key. nullopt when the input is not 40 bytes or its
// integrity check fails (for a class key: the password is wrong).
std::optional<Key> unwrapKey(const Key& keyEncryptionKey, std::string_view wrapped);

} // namespace lumidex::decrypt
