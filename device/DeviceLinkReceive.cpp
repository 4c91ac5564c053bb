// Receiving the files that the device pushes in the raw upload stream. Each file is written as
// its blocks arrive, through one fixed buffer whatever block length is announced; a file whose
// data was cut short is deleted, and any failure ends in an error status. An attached device
// may pause anywhere in the stream, between files or inside one, for as long as the backup's
// silence limit; past it the transfer fails and the backup is asked to stop.
#include "device/DeviceDiagnostics.h"
#include "device/DeviceLinkFiles.h"
#include "device/DeviceLinkSupport.h"
#include "device/DevicePaths.h"
#include "device/QuitRequests.h"
#include "device/SilenceWatch.h"
#include "platform/ErrorText.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace lumidex {

using namespace devicelink;

namespace {

constexpr std::uint32_t maxNameLength = 4096;
// Most of a device's error text that is kept for the console; the rest is read and dropped.
constexpr std::uint32_t maxErrorTextLength = 4096;
constexpr char remoteErrorCode = 0x0B;
constexpr char fileDataCode = 0x0C;

enum class NameRead
{
    Name,
    EndOfBatch,
    Failed
};

class Upload
{
public:
    Upload(DeviceLinkChannel& channel, const std::string& root)
        : m_channel(channel)
        , m_root(root)
        , m_chunk(chunkSize)
        , m_silence(deviceSilenceLimit(), channel.now())
    { }

    void run();
    // 0 when every file arrived whole, else the errno that the status reports.
    int failure() const { return m_failure; }

private:
    void fail(int error)
    {
        if (m_failure == 0) {
            m_failure = error;
        }
    }
    // Receives up to `length` bytes, waiting out the pauses of an attached device up to the
    // silence limit. 0 when the device or the link is gone, a stop was asked for or the limit
    // passed; a gone device and the limit also ask the backup to stop.
    std::uint32_t receiveSome(char* data, std::uint32_t length);
    bool receiveExact(char* data, std::uint32_t length);
    bool receiveLength(std::uint32_t& value);
    NameRead receiveName(std::string& name);
    bool receiveFile(const std::string& name);
    bool receiveBlocks(int descriptor, std::uint32_t length, char code);
    bool receivePayload(int descriptor);
    void discardPending();

    DeviceLinkChannel& m_channel;
    const std::string& m_root;
    std::vector<char> m_chunk;
    // Bytes of the current block that have not been read yet.
    std::uint64_t m_pending = 0;
    int m_failure = 0;
    SilenceWatch m_silence;
};

std::uint32_t Upload::receiveSome(char* data, std::uint32_t length)
{
    for (;;) {
        const std::uint32_t count = m_channel.receiveRaw(data, length);
        if (count > length) {
            return 0;
        }
        if (count > 0) {
            m_silence.heard(m_channel.now());
            return count;
        }
        if (!m_channel.devicePresent()) {
            ++quitRequests();
            return 0;
        }
        if (m_channel.linkBroken()) {
            fail(EIO);
            return 0;
        }
        if (quitRequests() > 0) {
            return 0;
        }
        if (m_silence.exceeded(m_channel.now())) {
            deviceDiagnostic("ERROR: %s: the device has sent nothing for longer than %lld s\n", __func__,
                             static_cast<long long>(deviceSilenceLimit().count() / 1000));
            fail(ETIMEDOUT);
            ++quitRequests();
            return 0;
        }
    }
}

bool Upload::receiveExact(char* data, std::uint32_t length)
{
    std::uint32_t received = 0;
    while (received < length) {
        const std::uint32_t count = receiveSome(data + received, length - received);
        if (count == 0) {
            return false;
        }
        received += count;
    }
    return true;
}

bool Upload::receiveLength(std::uint32_t& value)
{
    unsigned char bytes[4];
    if (!receiveExact(reinterpret_cast<char*>(bytes), 4)) {
        return false;
    }
    value = (std::uint32_t {bytes[0]} << 24) | (std::uint32_t {bytes[1]} << 16) |
        (std::uint32_t {bytes[2]} << 8) | bytes[3];
    return true;
}

NameRead Upload::receiveName(std::string& name)
{
    std::uint32_t length = 0;
    if (!receiveLength(length)) {
        fail(quitRequests() > 0 ? ECANCELED : EIO);
        return NameRead::Failed;
    }
    if (length == 0) {
        return NameRead::EndOfBatch;
    }
    if (length > maxNameLength) {
        deviceDiagnostic("ERROR: %s: too large filename length (%u)!\n", __func__, length);
        fail(ENAMETOOLONG);
        return NameRead::Failed;
    }
    name.assign(length, '\0');
    if (!receiveExact(name.data(), length)) {
        deviceDiagnostic("ERROR: %s: could not read filename\n", __func__);
        fail(EIO);
        return NameRead::Failed;
    }
    return NameRead::Name;
}

// Reads the payload of the current block (m_pending bytes) in chunks, writing them to
// `descriptor` unless it is -1. False when the data stopped or the write failed.
bool Upload::receivePayload(int descriptor)
{
    while (m_pending > 0) {
        const auto wanted = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_pending, chunkSize));
        const std::uint32_t count = receiveSome(m_chunk.data(), wanted);
        if (count == 0) {
            return false;
        }
        m_pending -= count;
        std::uint32_t written = 0;
        while (descriptor >= 0 && written < count) {
            const ssize_t result = ::write(descriptor, m_chunk.data() + written, count - written);
            if (result < 0 && errno == EINTR) {
                continue;
            }
            if (result <= 0) {
                fail(result < 0 ? errno : EIO);
                return false;
            }
            written += static_cast<std::uint32_t>(result);
        }
    }
    return true;
}

// Receives the blocks of one file, starting with the block whose header was read. True when
// the file ended with its closing block; false when the transfer must end.
bool Upload::receiveBlocks(int descriptor, std::uint32_t length, char code)
{
    char previous = 0;
    while (code == fileDataCode) {
        m_pending = length - 1;
        if (!receivePayload(descriptor) || quitRequests() > 0 || !receiveLength(length) || length == 0) {
            return false;
        }
        previous = code;
        if (!receiveExact(&code, 1)) {
            return false;
        }
    }
    m_pending = length - 1;
    if (code != remoteErrorCode) {
        return receivePayload(-1);
    }
    std::string text(static_cast<std::size_t>(std::min<std::uint64_t>(m_pending, maxErrorTextLength)), '\0');
    m_pending -= text.size();
    if (!receiveExact(text.data(), static_cast<std::uint32_t>(text.size())) || !receivePayload(-1)) {
        return false;
    }
    // After file data the block only marks the end of the file.
    if (previous != fileDataCode) {
        deviceDiagnostic("\nReceived an error message from device: %s\n", text.c_str());
    }
    return true;
}

// Receives one file after its names; false when the transfer must end.
bool Upload::receiveFile(const std::string& name)
{
    std::uint32_t length = 0;
    char code = 0;
    if (!receiveLength(length) || length == 0) {
        deviceDiagnostic("ERROR: %s: could not receive code length!\n", __func__);
        fail(EIO);
        return false;
    }
    if (!receiveExact(&code, 1)) {
        deviceDiagnostic("ERROR: %s: could not receive code!\n", __func__);
        fail(EIO);
        return false;
    }
    const auto path = confinedDevicePath(m_root, name);
    if (!path) {
        // The refused file's data is read and dropped so that the next file is found.
        fail(refusedPathErrno);
        if (!receiveBlocks(-1, length, code)) {
            fail(EIO);
            return false;
        }
        return true;
    }
    ::unlink(path->c_str());
    // Only the current user may read what a person's device backs up.
    const int descriptor = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        const int error = errno;
        deviceDiagnostic("Error opening '%s' for writing: %s\n", path->c_str(),
                         platform::errorText(error).c_str());
        fail(error);
        m_pending = code == fileDataCode ? length - 1 : 0;
        return false;
    }
    bool whole = receiveBlocks(descriptor, length, code);
    if (::close(descriptor) != 0 && whole) {
        fail(errno);
        whole = false;
    }
    if (!whole) {
        ::unlink(path->c_str());
        fail(quitRequests() > 0 ? ECANCELED : EIO);
        return false;
    }
    return true;
}

// Reads and drops what is left of the block that was being read when the transfer ended; a
// device that fell silent is not waited for again, nor is a link that failed read again.
void Upload::discardPending()
{
    while (m_pending > 0 && m_failure != ETIMEDOUT && !m_channel.linkBroken()) {
        const auto wanted = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_pending, chunkSize));
        const std::uint32_t count = m_channel.receiveRaw(m_chunk.data(), wanted);
        if (count == 0 || count > wanted) {
            return;
        }
        m_pending -= count;
    }
}

void Upload::run()
{
    std::string folderName;
    std::string fileName;
    while (quitRequests() == 0) {
        if (receiveName(folderName) != NameRead::Name || receiveName(fileName) != NameRead::Name ||
            !receiveFile(fileName)) {
            break;
        }
    }
    if (quitRequests() > 0) {
        fail(ECANCELED);
    }
    discardPending();
}

} // namespace

void receiveFilesFromDevice(DeviceLinkChannel& channel, const std::string& root, plist_t message)
{
    if (root.empty() || plist_array_get_size(message) < 4) {
        return;
    }
    Upload upload(channel, root);
    upload.run();
    // A file the computer could not keep must fail the backup: a plain 0 would let the device
    // record it as saved.
    if (upload.failure() == 0) {
        plist_t empty = plist_new_dict();
        channel.sendStatus(0, nullptr, empty);
        plist_free(empty);
    } else {
        sendErrorStatus(channel, upload.failure(), plist_new_dict());
    }
}

} // namespace lumidex
