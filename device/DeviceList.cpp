/*
 * Builds the list of attached devices. Each identifier the library reports is opened, a lockdown
 * handshake is made, and the device's name, class, product version and backup-encryption setting
 * are read into a DeviceListing. A device that cannot be opened or handshaken still appears, with
 * its identifier and a result of -1 or the handshake error.
 */
#include "device/DeviceList.h"

#include "device/DeviceSession.h"
#include "device/LockdownValues.h"

#include <plist/plist.h>

namespace lumidex {

namespace {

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
    // A value missing from the dictionary, or one boundedText gives nothing for, becomes empty
    // text.
    if (plist_t values = lockdownDictionary(lockdown, nullptr)) {
        listing.name = boundedText(plist_dict_get_item(values, "DeviceName")).value_or("");
        listing.deviceClass = boundedText(plist_dict_get_item(values, "DeviceClass")).value_or("");
        listing.productVersion = boundedText(plist_dict_get_item(values, "ProductVersion")).value_or("");
        plist_free(values);
    }
    // An encryption setting that cannot be read counts as not encrypted.
    listing.backupEncrypted = willEncryptValue(lockdown).value_or(false);
    lockdownd_client_free(lockdown);
    idevice_free(device);
}

} // namespace

std::int32_t listDevices(std::vector<DeviceListing>& devices)
{
    devices.clear();
    // Returns -1 with the list left empty.
    if (!isSupportSoftwareInstalled()) {
        return -1;
    }
    char** udids = nullptr;
    int count = 0;
    if (idevice_get_device_list(&udids, &count) != IDEVICE_E_SUCCESS) {
        return -1;
    }
    // Stops at `count` or at the first null identifier, whichever comes first.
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
