// The file operations that the device asks for during a backup, carried out below the backup
// root: receiving and sending files in the raw transfer framing, listing, creating, moving,
// removing and copying. Every path the device names is confined below the root; sizes and
// counts it sends are bounded before anything is allocated.
#pragma once

#include "device/SilenceWatch.h"

#include <plist/plist.h>

#include <cstdint>
#include <string>

namespace lumidex {

// What the operations need of the backup service; the real one wraps the library client, tests
// give a scripted one.
class DeviceLinkChannel
{
public:
    virtual ~DeviceLinkChannel() = default;
    // Sends the bytes; returns how many went out (fewer means the link failed).
    virtual std::uint32_t sendRaw(const char* data, std::uint32_t length) = 0;
    // Receives up to `length` bytes, waiting up to the library's timeout; 0 when nothing came.
    virtual std::uint32_t receiveRaw(char* data, std::uint32_t length) = 0;
    // mobilebackup2_send_status_response: `text` may be null, `value` may be null (empty); the
    // value stays the caller's. Returns 0 or the library's error.
    virtual std::int32_t sendStatus(std::int32_t code, const char* text, plist_t value) = 0;
    // Whether the device is still attached (asked when a receive brought nothing).
    virtual bool devicePresent() = 0;
    // Whether the last receive that brought nothing found the connection failed rather than
    // the device silent.
    virtual bool linkBroken() = 0;
    // The clock that the device's silences are measured by; tests give a simulated one.
    virtual SilenceWatch::Clock::time_point now() { return SilenceWatch::Clock::now(); }
};

// Device error codes: ENOENT gives -6, EEXIST -7, any other errno e gives -e.
std::int32_t deviceErrorCode(int errnoValue);

// Each takes the message array as received; `root` is the backup root (empty: do nothing).
void sendFilesToDevice(DeviceLinkChannel& channel, const std::string& root, plist_t message);
void receiveFilesFromDevice(DeviceLinkChannel& channel, const std::string& root, plist_t message);
void listFolderForDevice(DeviceLinkChannel& channel, const std::string& root, plist_t message);
void createFolderForDevice(DeviceLinkChannel& channel, const std::string& root, plist_t message);
void moveItemsForDevice(DeviceLinkChannel& channel, const std::string& root, plist_t message);
void removeItemsForDevice(DeviceLinkChannel& channel, const std::string& root, plist_t message);
void copyItemForDevice(DeviceLinkChannel& channel, const std::string& root, plist_t message);
void reportFreeSpaceToDevice(DeviceLinkChannel& channel, const std::string& root);

} // namespace lumidex
