// Every device that the multiplexer lists, with what the program shows of each: for the command
// line's device listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumidex {

struct DeviceListing
{
    std::string udid;
    // 0 when the values below were read; otherwise the lockdown result (the device is locked,
    // not trusted, or refused the pairing) and the values are empty.
    std::int32_t result = 0;
    std::string name;
    std::string deviceClass;
    std::string productVersion;
    bool backupEncrypted = false;
};

// Fills `devices` in the multiplexer's order. Returns 0, or -1 when the multiplexer cannot be
// reached.
std::int32_t listDevices(std::vector<DeviceListing>& devices);

} // namespace lumidex
