/*
 * Three bounded readers of lockdown data: boundedText checks a string node's type and length,
 * lockdownDictionary fetches a whole domain and accepts only a dictionary, and willEncryptValue
 * reads one boolean. On a wrong type, a failed read or a text that is too long, each one returns
 * nothing rather than the raw value.
 */
#include "device/LockdownValues.h"

namespace lumidex {

std::optional<std::string> boundedText(plist_t node, std::size_t limit)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    // The length is checked before anything is copied, so an oversized device text is never
    // duplicated.
    if (!text || length > limit) {
        return std::nullopt;
    }
    return std::string(text, length);
}

plist_t lockdownDictionary(lockdownd_client_t lockdown, const char* domain)
{
    plist_t values = nullptr;
    if (!lockdown || lockdownd_get_value(lockdown, domain, nullptr, &values) != LOCKDOWN_E_SUCCESS) {
        return nullptr;
    }
    // An answer that is not a dictionary is freed here, so the caller only ever frees a
    // dictionary.
    if (values && plist_get_node_type(values) != PLIST_DICT) {
        plist_free(values);
        return nullptr;
    }
    return values;
}

std::optional<bool> willEncryptValue(lockdownd_client_t lockdown)
{
    plist_t value = nullptr;
    std::optional<bool> encrypts;
    if (lockdownd_get_value(lockdown, "com.apple.mobile.backup", "WillEncrypt", &value) ==
            LOCKDOWN_E_SUCCESS &&
        value != nullptr && plist_get_node_type(value) == PLIST_BOOLEAN) {
        std::uint8_t flag = 0;
        plist_get_bool_val(value, &flag);
        encrypts = flag != 0;
    }
    // The reply is freed on every path, whether or not it was a boolean.
    plist_free(value);
    return encrypts;
}

} // namespace lumidex
