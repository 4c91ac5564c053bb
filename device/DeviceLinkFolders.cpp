// Moving, removing and copying files and folders below the backup root for the device. No
// operation follows a symbolic link: links inside a folder are removed as links and are never
// copied through.
#include "device/DeviceDiagnostics.h"
#include "device/DeviceLinkFiles.h"
#include "device/DeviceLinkSupport.h"
#include "device/DevicePaths.h"
#include "platform/ErrorText.h"
#include "platform/Folders.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumidex {

using namespace devicelink;

namespace {

// Pieces in which a single file is copied.
constexpr std::size_t copyBufferSize = 512;

bool isRealFolder(const std::string& path)
{
    struct stat info
    { };
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Sends the reply of a move or removal: the code and text of the failure, if any.
void sendOutcome(DeviceLinkChannel& channel, int error)
{
    if (error == 0) {
        plist_t empty = plist_new_dict();
        channel.sendStatus(0, nullptr, empty);
        plist_free(empty);
    } else {
        sendErrorStatus(channel, error, plist_new_dict());
    }
}

int moveItem(const std::string& root, const char* from, const char* to)
{
    const auto source = confinedDevicePath(root, from);
    const auto target = confinedDevicePath(root, to);
    if (!source || !target) {
        return refusedPathErrno;
    }
    // Whatever is at the target is replaced; a failure here shows in the rename.
    if (isRealFolder(*target)) {
        removeFolderTree(*target);
    } else {
        ::unlink(target->c_str());
    }
    if (::rename(source->c_str(), target->c_str()) != 0) {
        const int error = errno;
        deviceDiagnostic("Renaming '%s' to '%s' failed: %s (%d)\n", source->c_str(), target->c_str(),
                         platform::errorText(error).c_str(), error);
        return error;
    }
    return 0;
}

int removeItem(const std::string& root, const char* item)
{
    const auto path = confinedDevicePath(root, item);
    if (!path) {
        return refusedPathErrno;
    }
    if (isRealFolder(*path)) {
        return removeFolderTree(*path);
    }
    return ::unlink(path->c_str()) == 0 ? 0 : errno;
}

// Copies one regular file, never through a link at either end; a copy cut short is removed.
int copyRegularFile(const std::string& source, const std::string& destination)
{
    const int input = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info
    { };
    if (input < 0 || ::fstat(input, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = input < 0 ? errno : EINVAL;
        if (input >= 0) {
            ::close(input);
        }
        deviceDiagnostic("Cannot open source path '%s'.\n", source.c_str());
        return error;
    }
    const int output =
        ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (output < 0) {
        const int error = errno;
        ::close(input);
        deviceDiagnostic("Cannot open destination file '%s'.\n", destination.c_str());
        return error;
    }
    char buffer[copyBufferSize];
    int error = 0;
    for (;;) {
        const ssize_t count = ::read(input, buffer, sizeof buffer);
        if (count <= 0) {
            error = count < 0 ? errno : 0;
            break;
        }
        if (::write(output, buffer, static_cast<std::size_t>(count)) != count) {
            error = errno != 0 ? errno : EIO;
            break;
        }
    }
    ::close(input);
    if (::close(output) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(destination.c_str());
    }
    return error;
}

// Copies the regular files of a folder (one level) into `destination`, made when missing. Returns 0 or the
// first failure; the other entries are still copied.
int copyFolderEntries(const std::string& source, const std::string& destination)
{
    if (!isRealFolder(destination)) {
        if (const int error = platform::createFolderWithParents(destination); error != 0) {
            return error;
        }
    }
    const int descriptor = ::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* stream = descriptor < 0 ? nullptr : ::fdopendir(descriptor);
    if (!stream) {
        const int error = errno;
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        deviceDiagnostic("Cannot open source path '%s'.\n", source.c_str());
        return error;
    }
    int firstError = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        struct stat info
        { };
        // One level of files: subfolders stay behind, and links are never copied through.
        if (::fstatat(descriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        const int error = copyRegularFile(source + "/" + name, destination + "/" + name);
        if (firstError == 0) {
            firstError = error;
        }
    }
    ::closedir(stream);
    return firstError;
}

int copyItem(const std::string& source, const std::string& destination)
{
    struct stat info
    { };
    if (::lstat(source.c_str(), &info) != 0) {
        const int error = errno;
        deviceDiagnostic("Cannot open source path '%s'.\n", source.c_str());
        return error;
    }
    if (S_ISDIR(info.st_mode)) {
        return copyFolderEntries(source, destination);
    }
    return copyRegularFile(source, destination);
}

} // namespace

void moveItemsForDevice(DeviceLinkChannel& channel, const std::string& root, plist_t message)
{
    if (root.empty() || plist_array_get_size(message) < 2) {
        return;
    }
    plist_t pairs = plist_array_get_item(message, 1);
    plist_dict_iter iterator = nullptr;
    if (plist_get_node_type(pairs) == PLIST_DICT) {
        plist_dict_new_iter(pairs, &iterator);
    }
    if (!iterator) {
        plist_t empty = plist_new_dict();
        channel.sendStatus(-1, "Could not create dict iterator", empty);
        plist_free(empty);
        return;
    }
    int error = plist_dict_get_size(pairs) > maxRequestEntries ? E2BIG : 0;
    while (error == 0) {
        char* from = nullptr;
        plist_t to = nullptr;
        plist_dict_next_item(pairs, iterator, &from, &to);
        if (!from) {
            break;
        }
        if (const char* target = stringValue(to)) {
            error = moveItem(root, from, target);
        }
        std::free(from);
    }
    std::free(iterator);
    sendOutcome(channel, error);
}

void removeItemsForDevice(DeviceLinkChannel& channel, const std::string& root, plist_t message)
{
    if (root.empty() || plist_array_get_size(message) < 2) {
        return;
    }
    plist_t items = plist_array_get_item(message, 1);
    const std::uint32_t count = plist_array_get_size(items);
    if (count > maxRequestEntries) {
        sendOutcome(channel, E2BIG);
        return;
    }
    int lastError = 0;
    for (std::uint32_t index = 0; index < count; ++index) {
        const char* item = stringValue(plist_array_get_item(items, index));
        if (!item) {
            continue;
        }
        // What is already gone needs no removal.
        if (const int error = removeItem(root, item); error != 0 && error != ENOENT) {
            lastError = error;
        }
    }
    sendOutcome(channel, lastError);
}

void copyItemForDevice(DeviceLinkChannel& channel, const std::string& root, plist_t message)
{
    if (root.empty() || plist_array_get_size(message) < 3) {
        return;
    }
    const char* from = stringValue(plist_array_get_item(message, 1));
    const char* to = stringValue(plist_array_get_item(message, 2));
    const auto source = from ? confinedDevicePath(root, from) : std::nullopt;
    const auto destination = to ? confinedDevicePath(root, to) : std::nullopt;
    // A failed copy is reported: the device would otherwise count on a file that is not there.
    sendOutcome(channel, source && destination ? copyItem(*source, *destination) : refusedPathErrno);
}

} // namespace lumidex
