#include "tools/decrypt/ClassKeys.h"

namespace lumidex::decrypt {

namespace {

constexpr std::uint32_t wrappedWithDevice = 1;
constexpr std::uint32_t wrappedWithPassword = 2;

} // namespace

UnlockResult unlockClassKeys(const Keybag& keybag, const Key& keyEncryptionKey)
{
    UnlockResult result;
    bool tried = false;
    for (const ClassKeyRecord& record : keybag.classes) {
        if (record.wrap & wrappedWithDevice) {
            result.classKeys.deviceOnly.insert(record.protectionClass);
            continue;
        }
        if (!(record.wrap & wrappedWithPassword) || record.keyType != 0 || record.wrappedKey.size() != 40 ||
            result.classKeys.keys.contains(record.protectionClass)) {
            continue;
        }
        tried = true;
        if (const auto key = unwrapKey(keyEncryptionKey, record.wrappedKey)) {
            result.classKeys.keys.emplace(record.protectionClass, *key);
        }
    }
    if (!result.classKeys.keys.empty()) {
        result.outcome = UnlockOutcome::Unlocked;
    } else {
        result.outcome = tried ? UnlockOutcome::WrongPassword : UnlockOutcome::NoPasswordClass;
    }
    return result;
}

} // namespace lumidex::decrypt
