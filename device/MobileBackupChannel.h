// The device-link channel of a real device: the backup service client of the device library.
#pragma once

#include "device/DeviceLinkFiles.h"

#include <libimobiledevice/mobilebackup2.h>

namespace lumidex {

class MobileBackupChannel final : public DeviceLinkChannel
{
public:
    explicit MobileBackupChannel(mobilebackup2_client_t client)
        : m_client(client)
    { }

    std::uint32_t sendRaw(const char* data, std::uint32_t length) override;
    std::uint32_t receiveRaw(char* data, std::uint32_t length) override;
    std::int32_t sendStatus(std::int32_t code, const char* text, plist_t value) override;
    bool devicePresent() override;
    bool linkBroken() override { return m_linkBroken; }

private:
    mobilebackup2_client_t m_client;
    bool m_linkBroken = false;
};

} // namespace lumidex
