// File access over POSIX descriptors. Descriptors are opened with O_CLOEXEC so that child
// processes (the decryption program, the players) never inherit them.
#include "platform/Files.h"

#include "platform/Paths.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lumidex::platform {

namespace {

// Opens `path` for reading when it is a regular file, with its status in `info`. Non-blocking,
// so that a FIFO or device node in a backup cannot stall the open; the descriptor stays so.
std::int32_t openRegularFile(const std::string& path, LinkPolicy links, int& descriptor, struct stat& info)
{
    descriptor =
        ::open(path.c_str(),
               O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (links == LinkPolicy::Refuse ? O_NOFOLLOW : 0));
    if (descriptor < 0) {
        return errno;
    }
    if (::fstat(descriptor, &info) != 0) {
        const int error = errno;
        ::close(descriptor);
        descriptor = -1;
        return error;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(descriptor);
        descriptor = -1;
        return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    }
    return 0;
}

} // namespace

InputFile::~InputFile()
{
    close();
}

InputFile::InputFile(InputFile&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_size(std::exchange(other.m_size, 0))
{ }

InputFile& InputFile::operator=(InputFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

std::int32_t InputFile::open(const std::string& path, LinkPolicy links)
{
    close();
    int descriptor = -1;
    struct stat info = {};
    if (const std::int32_t error = openRegularFile(path, links, descriptor, info); error != 0) {
        return error;
    }
    // A regular file is read in blocking mode.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(descriptor);
        return error;
    }
    m_descriptor = descriptor;
    m_size = static_cast<std::uint64_t>(info.st_size);
    return 0;
}

std::int32_t InputFile::read(void* buffer, std::size_t capacity, std::size_t& bytesRead)
{
    bytesRead = 0;
    if (m_descriptor < 0) {
        return EBADF;
    }
    for (;;) {
        const ssize_t count = ::read(m_descriptor, buffer, capacity);
        if (count >= 0) {
            bytesRead = static_cast<std::size_t>(count);
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

std::int32_t InputFile::readFully(void* buffer, std::size_t capacity, std::size_t& bytesRead)
{
    bytesRead = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (bytesRead < capacity) {
        std::size_t count = 0;
        if (const std::int32_t error = read(bytes + bytesRead, capacity - bytesRead, count); error != 0) {
            return error;
        }
        if (count == 0) {
            break;
        }
        bytesRead += count;
    }
    return 0;
}

std::int32_t InputFile::readAt(std::uint64_t offset, void* buffer, std::size_t capacity,
                               std::size_t& bytesRead)
{
    bytesRead = 0;
    if (m_descriptor < 0) {
        return EBADF;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (bytesRead < capacity) {
        const ssize_t count = ::pread(m_descriptor, bytes + bytesRead, capacity - bytesRead,
                                      static_cast<off_t>(offset + bytesRead));
        if (count == 0) {
            break;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytesRead += static_cast<std::size_t>(count);
    }
    return 0;
}

std::int32_t readFileStart(const std::string& path, LinkPolicy links, void* buffer, std::size_t capacity,
                           std::size_t& bytesRead, std::uint64_t& size)
{
    bytesRead = 0;
    size = 0;
    int descriptor = -1;
    struct stat info = {};
    if (const std::int32_t error = openRegularFile(path, links, descriptor, info); error != 0) {
        return error;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    // Only the bytes that the status counts are asked for: one read, and none for an empty file.
    const std::size_t wanted = size < capacity ? static_cast<std::size_t>(size) : capacity;
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::int32_t result = 0;
    while (bytesRead < wanted) {
        const ssize_t count =
            ::pread(descriptor, bytes + bytesRead, wanted - bytesRead, static_cast<off_t>(bytesRead));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            result = errno;
            break;
        }
        if (count == 0) {
            break;
        }
        bytesRead += static_cast<std::size_t>(count);
    }
    ::close(descriptor);
    return result;
}

void InputFile::close()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    m_size = 0;
}

OutputFile::~OutputFile()
{
    close();
}

std::int32_t OutputFile::create(const std::string& path)
{
    close();
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return errno;
    }
    m_descriptor = descriptor;
    return 0;
}

std::int32_t OutputFile::createNew(const std::string& path)
{
    close();
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return errno;
    }
    m_descriptor = descriptor;
    return 0;
}

std::int32_t OutputFile::createPrivate(const std::string& path)
{
    close();
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return errno;
    }
    m_descriptor = descriptor;
    return 0;
}

std::int32_t OutputFile::write(const void* data, std::size_t size)
{
    if (m_descriptor < 0) {
        return EBADF;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t count = ::write(m_descriptor, bytes, size);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return 0;
}

std::int32_t OutputFile::copyFrom(InputFile& input, std::size_t capacity, std::size_t& copied)
{
    copied = 0;
    if (m_descriptor < 0 || input.m_descriptor < 0) {
        return EBADF;
    }
    for (;;) {
        const ssize_t count =
            ::copy_file_range(input.m_descriptor, nullptr, m_descriptor, nullptr, capacity, 0);
        if (count >= 0) {
            copied = static_cast<std::size_t>(count);
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

std::int32_t OutputFile::close()
{
    if (m_descriptor < 0) {
        return 0;
    }
    const int result = ::close(m_descriptor);
    m_descriptor = -1;
    return result == 0 ? 0 : errno;
}

std::int32_t copyFile(const std::string& source, const std::string& destination)
{
    InputFile input;
    if (const std::int32_t error = input.open(source); error != 0) {
        return error;
    }
    OutputFile output;
    if (const std::int32_t error = output.create(destination); error != 0) {
        return error;
    }
    std::array<unsigned char, 65536> buffer {};
    for (;;) {
        std::size_t count = 0;
        if (const std::int32_t error = input.read(buffer.data(), buffer.size(), count); error != 0) {
            return error;
        }
        if (count == 0) {
            break;
        }
        if (const std::int32_t error = output.write(buffer.data(), count); error != 0) {
            return error;
        }
    }
    return output.close();
}

std::int32_t copyToNewFile(const std::string& source, const std::string& destination, LinkPolicy links)
{
    InputFile input;
    if (const std::int32_t error = input.open(source, links); error != 0) {
        return error;
    }
    OutputFile output;
    if (const std::int32_t error = output.createNew(destination); error != 0) {
        return error;
    }
    std::array<unsigned char, 65536> buffer {};
    std::int32_t error = 0;
    for (;;) {
        std::size_t count = 0;
        error = input.read(buffer.data(), buffer.size(), count);
        if (error != 0 || count == 0) {
            break;
        }
        error = output.write(buffer.data(), count);
        if (error != 0) {
            break;
        }
    }
    const std::int32_t closed = output.close();
    if (error == 0) {
        error = closed;
    }
    if (error != 0) {
        ::unlink(destination.c_str()); // ours: made by createNew above
    }
    return error;
}

std::int32_t removeOwnFileOrLink(const std::string& path)
{
    struct stat info = {};
    if (::lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    const bool removable = (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) && info.st_uid == ::getuid();
    if (!removable) {
        return EEXIST;
    }
    return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

std::int32_t readFileBytes(const std::string& path, std::size_t limit, std::string& bytes)
{
    bytes.clear();
    InputFile input;
    if (const std::int32_t error = input.open(path); error != 0) {
        return error;
    }
    const bool tooLong = input.size() > limit;
    bytes.resize(tooLong ? limit : static_cast<std::size_t>(input.size()));
    std::size_t count = 0;
    if (const std::int32_t error = input.readFully(bytes.data(), bytes.size(), count); error != 0) {
        bytes.clear();
        return error;
    }
    // The file may have shrunk since its size was taken.
    bytes.resize(count);
    return tooLong ? EFBIG : 0;
}

std::int32_t replaceFileAtomically(const std::string& path, std::string_view contents)
{
    struct stat existing = {};
    const bool replacesFile = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    static std::atomic<unsigned> counter {0};
    std::string temporaryPath;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporaryPath = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor < 0 && errno != EEXIST) {
            return errno;
        }
    }
    if (descriptor < 0) {
        return EEXIST;
    }
    const auto failWith = [&](int error) {
        ::close(descriptor);
        ::unlink(temporaryPath.c_str());
        return error;
    };
    if (replacesFile && ::fchmod(descriptor, existing.st_mode & 07777) != 0) {
        return failWith(errno);
    }
    while (!contents.empty()) {
        const ssize_t count = ::write(descriptor, contents.data(), contents.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failWith(errno);
        }
        contents.remove_prefix(static_cast<std::size_t>(count));
    }
    if (::fsync(descriptor) != 0) {
        return failWith(errno);
    }
    if (::close(descriptor) != 0) {
        const int error = errno;
        ::unlink(temporaryPath.c_str());
        return error;
    }
    if (::rename(temporaryPath.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporaryPath.c_str());
        return error;
    }
    // Make the rename itself durable; the new contents are in place whatever this answers.
    const std::string folder = parentPath(path);
    const int folderDescriptor =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
        ::fsync(folderDescriptor);
        ::close(folderDescriptor);
    }
    return 0;
}

std::int32_t deleteFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

bool isSymbolicLink(const std::string& path)
{
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::optional<std::uint64_t> fileSize(const std::string& path)
{
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::int32_t setHiddenAttribute(const std::string& /*path*/)
{
    return 0;
}

} // namespace lumidex::platform
