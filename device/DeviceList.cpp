#include "device/DeviceList.h"

#include "device/DeviceSession.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>

namespace lumidex {

namespace {

// Bounds what one lockdown value may bring along: names and versions are short.
constexpr std::uint64_t longestValue = 1024;

std::string stringValue(plist_t dictionary, const char* key)
{
    plist_t node = plist_dict_get_item(dictionary, key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) {
        return {};
    }
    char* text = nullptr;
    plist_get_string_val(node, &text);
    std::string value;
    if (text != nullptr) {
        value.assign(text, std::min<std::size_t>(std::char_traits<char>::length(text), longestValue));
        std::free(text);
    }
    return value;
}

void readListing(const char* udid, DeviceListing& listing)
{
    idevice_t device = nullptr;
    if (idevice_new(&device, udid) != IDEVICE_E_SUCCESS) {
        listing.result = -1;
        return;
    }
    lockdownd_client_t lockdown = nullptr;
    const lockdownd_error_t handshake = lockdownd_client_new_with_handshake(device, &lockdown, "lumidex");
    if (handshake != LOCKDOWN_E_SUCCESS) {
        listing.result = handshake;
        idevice_free(device);
        return;
    }
    plist_t values = nullptr;
    if (lockdownd_get_value(lockdown, nullptr, nullptr, &values) == LOCKDOWN_E_SUCCESS &&
        plist_get_node_type(values) == PLIST_DICT) {
        listing.name = stringValue(values, "DeviceName");
        listing.deviceClass = stringValue(values, "DeviceClass");
        listing.productVersion = stringValue(values, "ProductVersion");
    }
    plist_free(values);
    plist_t encrypt = nullptr;
    if (lockdownd_get_value(lockdown, "com.apple.mobile.backup", "WillEncrypt", &encrypt) ==
            LOCKDOWN_E_SUCCESS &&
        plist_get_node_type(encrypt) == PLIST_BOOLEAN) {
        std::uint8_t value = 0;
        plist_get_bool_val(encrypt, &value);
        listing.backupEncrypted = value != 0;
    }
    plist_free(encrypt);
    lockdownd_client_free(lockdown);
    idevice_free(device);
}

} // namespace

std::int32_t listDevices(std::vector<DeviceListing>& devices)
{
    devices.clear();
    if (!isSupportSoftwareInstalled()) {
        return -1;
    }
    char** udids = nullptr;
    int count = 0;
    if (idevice_get_device_list(&udids, &count) != IDEVICE_E_SUCCESS) {
        return -1;
    }
    for (int index = 0; index < count && udids[index] != nullptr; ++index) {
        DeviceListing listing;
        listing.udid = udids[index];
        readListing(udids[index], listing);
        devices.push_back(std::move(listing));
    }
    idevice_device_list_free(udids);
    return 0;
}

} // namespace lumidex
