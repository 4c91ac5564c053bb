// A device link for tests: it hands out scripted bytes to the receiving side, keeps what is
// sent and every status reply, and reports the device gone when asked to. Time is simulated:
// a receive that brings nothing takes as long as the library's receive timeout.
#pragma once

#include "device/DeviceLinkFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumidex::devicetest {

struct PlistFree
{
    void operator()(void* node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

struct StatusReply
{
    std::int32_t code = 0;
    std::optional<std::string> text;
    Plist value;
};

class ScriptedChannel : public DeviceLinkChannel
{
public:
    // Bytes the device sends, handed out in order.
    std::string incoming;
    // Everything sent to the device.
    std::string sent;
    std::vector<StatusReply> statuses;
    bool present = true;
    // Once `incoming` is used up, the device counts as gone after this many empty receives, so
    // that a test never waits for a device that will not send more.
    std::uint32_t emptyReceivesBeforeGone = 3;
    bool closesAtEnd = false;
    // The largest receive asked for: shows how much the receiver was ready to hold.
    std::uint32_t largestReceive = 0;
    // Pauses of the device: once `incoming` has been handed out up to the key, that many
    // receives bring nothing before the rest follows.
    std::map<std::size_t, std::uint32_t> pauses;

    // How long the library waits in one receive before it gives up.
    static constexpr std::chrono::seconds receiveTimeout {30};

    std::uint32_t sendRaw(const char* data, std::uint32_t length) override
    {
        sent.append(data, length);
        return length;
    }

    std::uint32_t receiveRaw(char* data, std::uint32_t length) override
    {
        largestReceive = std::max(largestReceive, length);
        std::size_t available = incoming.size() - m_position;
        auto pause = pauses.lower_bound(m_position);
        if (pause != pauses.end() && pause->first == m_position) {
            if (pause->second > 0) {
                --pause->second;
                ++m_emptyReceives;
                return 0;
            }
            ++pause;
        }
        if (pause != pauses.end()) {
            available = std::min(available, pause->first - m_position);
        }
        const std::size_t count = std::min<std::size_t>(length, available);
        if (count == 0) {
            ++m_emptyReceives;
            return 0;
        }
        std::memcpy(data, incoming.data() + m_position, count);
        m_position += count;
        return static_cast<std::uint32_t>(count);
    }

    std::int32_t sendStatus(std::int32_t code, const char* text, plist_t value) override
    {
        StatusReply reply;
        reply.code = code;
        if (text) {
            reply.text = text;
        }
        reply.value.reset(value ? plist_copy(value) : nullptr);
        statuses.push_back(std::move(reply));
        return 0;
    }

    bool devicePresent() override { return present && m_emptyReceives < emptyReceivesBeforeGone; }
    // The link closes once `incoming` is used up, when so scripted.
    bool linkBroken() override { return closesAtEnd && allReceived(); }

    SilenceWatch::Clock::time_point now() override
    {
        return SilenceWatch::Clock::time_point {} + m_emptyReceives * receiveTimeout;
    }

    bool allReceived() const { return m_position == incoming.size(); }
    std::uint32_t emptyReceives() const { return m_emptyReceives; }

private:
    std::size_t m_position = 0;
    std::uint32_t m_emptyReceives = 0;
};

// A 4-byte big-endian number as the raw stream carries it.
inline std::string bigEndian(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A length-prefixed name of the stream.
inline std::string streamName(const std::string& name)
{
    return bigEndian(static_cast<std::uint32_t>(name.size())) + name;
}

// One block: length (payload + 1), code, payload.
inline std::string streamBlock(char code, const std::string& payload)
{
    return bigEndian(static_cast<std::uint32_t>(payload.size() + 1)) + code + payload;
}

// One file as the device uploads it: its own folder name (unused), the backup path, the data in blocks of
// `blockSize`, the end.
inline std::string uploadedFile(const std::string& name, const std::string& data, std::size_t blockSize)
{
    std::string stream = streamName("/var/mobile/Library") + streamName(name);
    for (std::size_t offset = 0; offset < data.size(); offset += blockSize) {
        stream += streamBlock(0x0C, data.substr(offset, blockSize));
    }
    return stream + streamBlock(0x00, {});
}

} // namespace lumidex::devicetest
