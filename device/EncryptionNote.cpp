// Encryption notes: "<work folder>/device-encryption-<udid>.note", mode 0600, never through a link.
#include "device/EncryptionNote.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumidex {

namespace {

std::string notePath(const std::string& workFolder, const std::string& udid)
{
    return workFolder + "/device-encryption-" + udid + ".note";
}

bool usable(const std::string& workFolder, const std::string& udid)
{
    // An empty folder would put the note at the filesystem root. The identifier rule keeps '/' and
    // '.' out of the file name.
    return !workFolder.empty() && isPlainDeviceIdentifier(udid);
}

} // namespace

bool isPlainDeviceIdentifier(const std::string& udid)
{
    constexpr std::size_t longestIdentifier = 64;
    return !udid.empty() && udid.size() <= longestIdentifier &&
        std::all_of(udid.begin(), udid.end(),
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
}

bool writeEncryptionNote(const std::string& workFolder, const std::string& udid)
{
    if (!usable(workFolder, udid)) {
        return false;
    }
    const std::string path = notePath(workFolder, udid);
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    // On success the mode is forced to 0600 next, because open applies its mode only when it
    // creates the file.
    if (descriptor < 0) {
        return false;
    }
    ::fchmod(descriptor, 0600);
    // The text is two lines: the identifier, then the current time in UTC as year-month-day
    // hours:minutes:seconds.
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    ::gmtime_r(&now, &utc);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
    const std::string text = udid + "\n" + stamp + "\n";
    const bool written = ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // True only when the whole text went out in one write and close succeeded.
    return ::close(descriptor) == 0 && written;
}

void removeEncryptionNote(const std::string& workFolder, const std::string& udid)
{
    if (usable(workFolder, udid)) {
        ::unlink(notePath(workFolder, udid).c_str());
    }
}

bool hasEncryptionNote(const std::string& workFolder, const std::string& udid)
{
    struct stat info
    { };
    // lstat does not follow links, so only a regular file under that name counts as a note.
    return usable(workFolder, udid) && ::lstat(notePath(workFolder, udid).c_str(), &info) == 0 &&
        S_ISREG(info.st_mode);
}

} // namespace lumidex
