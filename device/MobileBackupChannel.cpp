#include "device/MobileBackupChannel.h"

#include "device/DeviceSession.h"

#include <chrono>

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
    // Bytes that arrived before a failure still count; the next call then brings nothing. The
    // library reports no error here: on a live link it waits out its whole 30 s timeout before
    // it gives up, so nothing within a second means the connection failed.
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t received = 0;
    mobilebackup2_receive_raw(m_client, data, length, &received);
    m_linkBroken = received == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(1);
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
