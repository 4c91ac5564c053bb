// Shared pieces of the device-link file operations.
#include "device/DeviceLinkSupport.h"

#include "platform/ErrorText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumidex {

// ENOENT and EEXIST are checked before the general negation, so they get the device's own codes
// rather than their negated errno values.
std::int32_t deviceErrorCode(int errnoValue)
{
    if (errnoValue == ENOENT) {
        return -6;
    }
    if (errnoValue == EEXIST) {
        return -7;
    }
    return -errnoValue;
}

} // namespace lumidex

namespace lumidex::devicelink {

namespace {

// Empties the open folder `descriptor` (which it closes). Returns 0 or the first errno.
int emptyFolder(int descriptor)
{
    // When fdopendir fails the descriptor is still this function's to close; once it succeeds, the
    // stream owns it and closedir closes it.
    DIR* stream = ::fdopendir(descriptor);
    if (!stream) {
        const int error = errno;
        ::close(descriptor);
        return error;
    }
    int error = 0;
    while (error == 0) {
        // A null from readdir leaves errno untouched at the end of the folder, so resetting it
        // tells the end (0) apart from a read failure.
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (!entry) {
            error = errno;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info
        { };
        // AT_SYMLINK_NOFOLLOW makes a link to a folder look like a link, so it reaches unlinkat
        // with flag 0 and only the link is removed.
        if (::fstatat(descriptor, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            error = errno;
        } else if (S_ISDIR(info.st_mode)) {
            // The child folder is emptied recursively, which closes its descriptor, and only then
            // removed with AT_REMOVEDIR; any errno ends the outer loop.
            const int child =
                ::openat(descriptor, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            error = child < 0 ? errno : emptyFolder(child);
            if (error == 0 && ::unlinkat(descriptor, name.c_str(), AT_REMOVEDIR) != 0) {
                error = errno;
            }
        } else if (::unlinkat(descriptor, name.c_str(), 0) != 0) {
            error = errno;
        }
    }
    ::closedir(stream);
    return error;
}

} // namespace

const char* stringValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING) {
        return nullptr;
    }
    return plist_get_string_ptr(node, nullptr);
}

void sendErrorStatus(DeviceLinkChannel& channel, int errnoValue, plist_t value)
{
    const std::string text = platform::errorText(errnoValue);
    channel.sendStatus(deviceErrorCode(errnoValue), text.c_str(), value);
    // The value is taken over and freed after sending.
    if (value) {
        plist_free(value);
    }
}

int removeFolderTree(const std::string& folder)
{
    // O_NOFOLLOW makes the open fail when `folder` itself is a symbolic link, so nothing behind it
    // is removed.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return errno;
    }
    if (const int error = emptyFolder(descriptor); error != 0) {
        return error;
    }
    return ::rmdir(folder.c_str()) == 0 ? 0 : errno;
}

} // namespace lumidex::devicelink
