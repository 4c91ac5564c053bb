// The class keys of a backup, unwrapped with the password's key. Classes whose keys are also
// wrapped with the device's own key cannot be opened off the device; they are remembered so that
// their files are skipped with a reason.
#pragma once

#include "tools/decrypt/KeyCrypto.h"

#include <map>
#include <set>

namespace lumidex::decrypt {

struct ClassKeys
{
    std::map<std::uint32_t, Key> keys;
    std::set<std::uint32_t> deviceOnly;
};

enum class UnlockOutcome
{
    Unlocked,
    WrongPassword,  // no class key passed the unwrap's integrity check
    NoPasswordClass // the keybag holds no class key that a password could open
};

struct UnlockResult
{
    UnlockOutcome outcome = UnlockOutcome::NoPasswordClass;
    ClassKeys classKeys;
};

// Unwraps every AES class key wrapped with the password's key alone (WRAP 2).
UnlockResult unlockClassKeys(const Keybag& keybag, const Key& keyEncryptionKey);

} // namespace lumidex::decrypt
