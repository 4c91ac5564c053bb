// Sending files to the device, listing a folder, creating a folder and reporting free space.
#include "device/DeviceLinkFiles.h"

#include "device/DeviceDiagnostics.h"
#include "device/DeviceLinkSupport.h"
#include "device/DevicePaths.h"
#include "platform/ErrorText.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Volumes.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumidex {

using namespace devicelink;

namespace {

// Wire codes of the raw file stream.
constexpr char successCode = 0x00;
// A failed file is ended with localErrorCode followed by the error text. Every data block uses
// fileDataCode, and a good file is ended with successCode.
constexpr char localErrorCode = 0x06;
constexpr char fileDataCode = 0x0C;
// Block header: 4-byte big-endian length and the code byte.
constexpr std::uint32_t blockHeaderSize = 5;
// Seconds from 1970-01-01 to 2001-01-01, where property-list dates count from.
constexpr std::int64_t plistDateEpoch = 978307200;

// The most significant byte comes first: 0x01020304 is written as 01 02 03 04.
void putBigEndian(char* out, std::uint32_t value)
{
    out[0] = static_cast<char>(value >> 24);
    out[1] = static_cast<char>(value >> 16);
    out[2] = static_cast<char>(value >> 8);
    out[3] = static_cast<char>(value);
}

bool sendAll(DeviceLinkChannel& channel, const char* data, std::uint32_t length)
{
    // A short send counts as a failure, and callers treat it as a broken link.
    return channel.sendRaw(data, length) == length;
}

bool sendBlock(DeviceLinkChannel& channel, char code, const std::string& payload)
{
    // The length counts the code byte too. An empty payload has length 1, and 5 bytes are sent in
    // all.
    std::string block(blockHeaderSize, '\0');
    putBigEndian(block.data(), static_cast<std::uint32_t>(payload.size() + 1));
    block[4] = code;
    block += payload;
    return sendAll(channel, block.data(), static_cast<std::uint32_t>(block.size()));
}

// Sends the data blocks of an open file; `buffer` holds a header and one chunk. Returns 0, or
// the errno of a failed read; `linkUp` turns false when a send fell short.
int sendFileData(DeviceLinkChannel& channel, platform::InputFile& input, std::vector<char>& buffer,
                 bool& linkUp)
{
    // The size is the one known at open. Each block carries at most chunkSize bytes, and its
    // length field is bytesRead + 1.
    std::uint64_t remaining = input.size();
    while (remaining > 0) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, chunkSize));
        std::size_t bytesRead = 0;
        if (const int error = input.read(buffer.data() + blockHeaderSize, wanted, bytesRead); error != 0) {
            return error;
        }
        // A read that returns 0 bytes while bytes still remain ends the file with EIO.
        if (bytesRead == 0) {
            return EIO; // the file shrank while it was being sent
        }
        putBigEndian(buffer.data(), static_cast<std::uint32_t>(bytesRead + 1));
        buffer[4] = fileDataCode;
        // A broken link returns 0 with linkUp false, so the caller sends no error block over the
        // dead link.
        if (!sendAll(channel, buffer.data(), static_cast<std::uint32_t>(bytesRead + blockHeaderSize))) {
            linkUp = false;
            return 0;
        }
        remaining -= bytesRead;
    }
    return 0;
}

// Sends one file with its path, data and end block, or its error block (noted in `errors`).
// Returns false when the link failed and the transfer must end.
bool sendOneFile(DeviceLinkChannel& channel, const std::string& root, const std::string& path,
                 std::vector<char>& buffer, plist_t errors)
{
    // The path goes first, as a 4-byte big-endian length with no code byte, followed by the path
    // bytes.
    char length[4];
    putBigEndian(length, static_cast<std::uint32_t>(path.size()));
    if (!sendAll(channel, length, 4) ||
        !sendAll(channel, path.data(), static_cast<std::uint32_t>(path.size()))) {
        return false;
    }
    // The error starts as refusedPathErrno, so a path outside the root is answered with that error
    // and nothing is opened.
    int error = refusedPathErrno;
    bool linkUp = true;
    if (const auto local = confinedDevicePath(root, path)) {
        platform::InputFile input;
        // With LinkPolicy::Refuse, a path that is a symbolic link is not opened.
        error = input.open(*local, platform::LinkPolicy::Refuse);
        if (error == 0) {
            error = sendFileData(channel, input, buffer, linkUp);
        }
    }
    // Once the link is broken, no end block or error block is sent.
    if (!linkUp) {
        return false;
    }
    if (error == 0) {
        return sendBlock(channel, successCode, {});
    }
    // A failure is reported twice: under its path in the errors dictionary for the final status,
    // and as an error block with the text. The signed code goes through int64 so that a negative
    // code keeps its bits as an unsigned value.
    const std::string text = platform::errorText(error);
    plist_t entry = plist_new_dict();
    plist_dict_set_item(entry, "DLFileErrorString", plist_new_string(text.c_str()));
    plist_dict_set_item(
        entry, "DLFileErrorCode",
        plist_new_uint(static_cast<std::uint64_t>(static_cast<std::int64_t>(deviceErrorCode(error)))));
    plist_dict_set_item(errors, path.c_str(), entry);
    return sendBlock(channel, localErrorCode, text);
}

plist_t listingEntry(const struct stat& info)
{
    const char* type = S_ISDIR(info.st_mode) ? "DLFileTypeDirectory"
        : S_ISREG(info.st_mode)              ? "DLFileTypeRegular"
                                             : "DLFileTypeUnknown";
    // The modification time is moved to the 2001 epoch and clamped to int32. For example,
    // 978307260 gives 60.
    const std::int64_t seconds =
        std::clamp<std::int64_t>(info.st_mtim.tv_sec - plistDateEpoch, INT32_MIN, INT32_MAX);
    plist_t entry = plist_new_dict();
    plist_dict_set_item(entry, "DLFileType", plist_new_string(type));
    plist_dict_set_item(entry, "DLFileSize", plist_new_uint(static_cast<std::uint64_t>(info.st_size)));
    plist_dict_set_item(entry, "DLFileModificationDate",
                        plist_new_date(static_cast<std::int32_t>(seconds),
                                       static_cast<std::int32_t>(info.st_mtim.tv_nsec / 1000)));
    return entry;
}

// The listing dictionary of a folder (empty when it cannot be read); links are listed, never
// followed.
plist_t listFolder(const std::string& folder)
{
    plist_t listing = plist_new_dict();
    // With O_NOFOLLOW, a folder path that is a link fails to open, and the listing stays empty.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // fdopendir takes over the descriptor, and closedir closes both. An explicit close is only
    // needed when fdopendir fails.
    DIR* stream = descriptor < 0 ? nullptr : ::fdopendir(descriptor);
    if (!stream) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        return listing;
    }
    std::uint32_t count = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        struct stat info
        { };
        // fstatat works relative to the open folder with AT_SYMLINK_NOFOLLOW, so a link is
        // described as itself. An entry that cannot be stat-ed is skipped and not counted.
        if (name == "." || name == ".." ||
            ::fstatat(descriptor, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        plist_dict_set_item(listing, name.c_str(), listingEntry(info));
        // The listing stops after maxListingEntries entries.
        if (++count == maxListingEntries) {
            break;
        }
    }
    ::closedir(stream);
    return listing;
}

void sendStatusOrReport(DeviceLinkChannel& channel, std::int32_t code, const char* text, plist_t value)
{
    // A failed send is only noted on standard error. The value is freed either way.
    if (const std::int32_t result = channel.sendStatus(code, text, value); result != 0) {
        deviceDiagnostic("Could not send status response, error %d\n", result);
    }
    if (value) {
        plist_free(value);
    }
}

} // namespace

void sendFilesToDevice(DeviceLinkChannel& channel, const std::string& root, plist_t message)
{
    // An empty root, as in a password-change loop, means the request is dropped and nothing is
    // sent.
    if (root.empty() || plist_array_get_size(message) < 2) {
        return;
    }
    plist_t files = plist_array_get_item(message, 1);
    // If the file list is not an array, the count is 0, and only the end marker and a success
    // status go out.
    const std::uint32_t count = plist_get_node_type(files) == PLIST_ARRAY ? plist_array_get_size(files) : 0;
    const char end[4] = {};
    // If there are too many entries, no file is sent: only the end marker and an E2BIG status.
    if (count > maxRequestEntries) {
        sendAll(channel, end, 4);
        sendErrorStatus(channel, E2BIG, plist_new_dict());
        return;
    }
    std::vector<char> buffer(blockHeaderSize + chunkSize);
    plist_t errors = plist_new_dict();
    for (std::uint32_t index = 0; index < count; ++index) {
        const char* path = stringValue(plist_array_get_item(files, index));
        // Entries that are not strings are skipped. A broken link stops the sending, but the end
        // marker is still sent.
        if (path && !sendOneFile(channel, root, path, buffer, errors)) {
            break;
        }
    }
    // Four zero bytes, a zero path length, end the file stream.
    sendAll(channel, end, 4);
    if (plist_dict_get_size(errors) == 0) {
        channel.sendStatus(0, nullptr, errors);
    } else {
        // If any file failed, the status is -13 "Multi status" with the errors keyed by path.
        channel.sendStatus(-13, "Multi status", errors);
    }
    plist_free(errors);
}

void listFolderForDevice(DeviceLinkChannel& channel, const std::string& root, plist_t message)
{
    if (root.empty() || plist_array_get_size(message) < 2) {
        return;
    }
    // A message without a string path gets no reply, only a diagnostic line.
    const char* path = stringValue(plist_array_get_item(message, 1));
    if (!path) {
        deviceDiagnostic("ERROR: Malformed DLContentsOfDirectory message\n");
        return;
    }
    const auto folder = confinedDevicePath(root, path);
    if (!folder) {
        // A path outside the root is answered with an error status and an empty dictionary.
        sendErrorStatus(channel, refusedPathErrno, plist_new_dict());
        return;
    }
    sendStatusOrReport(channel, 0, nullptr, listFolder(*folder));
}

void createFolderForDevice(DeviceLinkChannel& channel, const std::string& root, plist_t message)
{
    if (root.empty() || plist_array_get_size(message) < 2) {
        return;
    }
    const char* path = stringValue(plist_array_get_item(message, 1));
    const auto folder = path ? confinedDevicePath(root, path) : std::nullopt;
    // A folder that is not there makes every upload into it fail, so the device hears of it now.
    const int error = folder ? platform::createFolderWithParents(*folder) : refusedPathErrno;
    // Success is sent as status 0 with no value.
    if (error == 0) {
        sendStatusOrReport(channel, 0, nullptr, nullptr);
    } else {
        const std::string text = platform::errorText(error);
        sendStatusOrReport(channel, deviceErrorCode(error), text.c_str(), nullptr);
    }
}

void reportFreeSpaceToDevice(DeviceLinkChannel& channel, const std::string& root)
{
    if (root.empty()) {
        return;
    }
    // If the free space cannot be read, the answer is -1 with a value of 0.
    const auto bytes = platform::freeBytes(root);
    sendStatusOrReport(channel, bytes ? 0 : -1, nullptr, plist_new_uint(bytes.value_or(0)));
}

} // namespace lumidex
