#include "device/MobileBackupChannel.h"

#include "device/DeviceSession.h"

namespace lumidex {

std::uint32_t MobileBackupChannel::sendRaw(const char* data, std::uint32_t length)
{
    // The library may send a part; the rest follows until all went out or the link failed.
    std::uint32_t total = 0;
    while (total < length) {
        std::uint32_t sent = 0;
        if (mobilebackup2_send_raw(m_client, data + total, length - total, &sent) !=
                MOBILEBACKUP2_E_SUCCESS ||
            sent == 0) {
            break;
        }
        total += sent;
    }
    return total;
}

std::uint32_t MobileBackupChannel::receiveRaw(char* data, std::uint32_t length)
{
    // Bytes that arrived before a failure still count; the next call then brings nothing.
    std::uint32_t received = 0;
    mobilebackup2_receive_raw(m_client, data, length, &received);
    return received <= length ? received : 0;
}

std::int32_t MobileBackupChannel::sendStatus(std::int32_t code, const char* text, plist_t value)
{
    return mobilebackup2_send_status_response(m_client, code, text, value);
}

bool MobileBackupChannel::devicePresent()
{
    return isDevicePresent();
}

} // namespace lumidex
