#include "tools/decrypt/StoredFileDecryption.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumidex::decrypt {

namespace {

constexpr std::size_t chunkSize = 1 << 20;
constexpr std::size_t blockSize = 16;

class FileDescriptor
{
public:
    explicit FileDescriptor(int descriptor)
        : m_descriptor(descriptor)
    { }
    ~FileDescriptor()
    {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_descriptor; }
    // Closes now and reports whether the last writes reached the file system.
    bool close()
    {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        return ::close(descriptor) == 0;
    }

private:
    int m_descriptor;
};

DecryptionResult badInput(std::string reason)
{
    return {DecryptionStatus::BadInput, std::move(reason)};
}

DecryptionResult outputError(const std::string& target, int error)
{
    return {DecryptionStatus::OutputError, "cannot write " + target + ": " + std::strerror(error)};
}

// Opens a stored file for reading: no links followed, and no waiting on a FIFO planted in the
// backup. Returns the descriptor and the file's length, or a failure.
std::optional<DecryptionResult> openStored(const std::string& source, int& descriptor, std::uint64_t& length)
{
    descriptor = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return badInput(errno == ENOENT ? "stored file is missing"
                                        : std::string("cannot open stored file: ") + std::strerror(errno));
    }
    struct stat status
    { };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return badInput("stored file is not a regular file");
    }
    length = static_cast<std::uint64_t>(status.st_size);
    return std::nullopt;
}

// Reads exactly `count` bytes unless the file ends; returns the bytes read or -1 on error.
ssize_t readFully(int descriptor, unsigned char* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(descriptor, buffer + done, count - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool writeFully(int descriptor, const unsigned char* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(descriptor, buffer + done, count - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            if (put == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

int createTarget(const std::string& target)
{
    return ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// The length of a valid PKCS#7 padding at the end of the last block, or 0.
std::size_t paddingLength(const unsigned char* lastBlock)
{
    const unsigned char count = lastBlock[blockSize - 1];
    if (count == 0 || count > blockSize) {
        return 0;
    }
    for (std::size_t index = blockSize - count; index < blockSize; ++index) {
        if (lastBlock[index] != count) {
            return 0;
        }
    }
    return count;
}

DecryptionResult decryptInto(int input, std::uint64_t length, const Key& key,
                             std::optional<std::uint64_t> size, int output, const std::string& target)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    const unsigned char iv[blockSize] = {};
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv) != 1) {
        return badInput("cannot set up the cipher");
    }
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    std::vector<unsigned char> cipher(chunkSize);
    std::vector<unsigned char> plain(chunkSize + blockSize);
    // Without a recorded size the last block is held back until its padding is known.
    unsigned char heldBack[blockSize];
    bool holding = false;
    std::uint64_t toWrite = size.value_or(length);
    std::uint64_t remaining = length;
    while (remaining > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, chunkSize));
        const ssize_t got = readFully(input, cipher.data(), want);
        if (got != static_cast<ssize_t>(want)) {
            return badInput(got < 0 ? std::string("cannot read stored file: ") + std::strerror(errno)
                                    : "stored file changed while it was read");
        }
        remaining -= want;
        int produced = 0;
        if (EVP_DecryptUpdate(context.get(), plain.data(), &produced, cipher.data(),
                              static_cast<int>(want)) != 1) {
            return badInput("cannot decrypt stored file");
        }
        std::size_t count = static_cast<std::size_t>(produced);
        const unsigned char* start = plain.data();
        if (!size) {
            if (holding && !writeFully(output, heldBack, blockSize)) {
                return outputError(target, errno);
            }
            count -= blockSize;
            std::memcpy(heldBack, start + count, blockSize);
            holding = true;
        } else {
            count = static_cast<std::size_t>(std::min<std::uint64_t>(count, toWrite));
            toWrite -= count;
        }
        if (count > 0 && !writeFully(output, start, count)) {
            return outputError(target, errno);
        }
    }
    if (holding) {
        const std::size_t keep = blockSize - paddingLength(heldBack);
        if (keep > 0 && !writeFully(output, heldBack, keep)) {
            return outputError(target, errno);
        }
    }
    return {};
}

} // namespace

DecryptionResult decryptStoredFile(const std::string& source, const Key& key,
                                   std::optional<std::uint64_t> size, const std::string& target)
{
    int inputDescriptor = -1;
    std::uint64_t length = 0;
    auto failure = openStored(source, inputDescriptor, length);
    FileDescriptor input(inputDescriptor);
    if (failure && !(size == 0 && failure->reason == "stored file is missing")) {
        return *failure;
    }
    if (!failure) {
        if (length % blockSize != 0) {
            return badInput("stored file has " + std::to_string(length) + " bytes, not a multiple of 16");
        }
        if (size && *size > length) {
            return badInput("stored file is shorter than its record: " + std::to_string(length) + " of " +
                            std::to_string(*size) + " bytes");
        }
        if (size && length - *size > blockSize) {
            return badInput("stored file is longer than its record: " + std::to_string(length) + " for " +
                            std::to_string(*size) + " bytes");
        }
    }
    FileDescriptor output(createTarget(target));
    if (output.get() < 0) {
        return outputError(target, errno);
    }
    DecryptionResult result =
        failure ? DecryptionResult {} : decryptInto(input.get(), length, key, size, output.get(), target);
    if (result.status == DecryptionStatus::Done && !output.close()) {
        result = outputError(target, errno);
    }
    if (result.status != DecryptionStatus::Done) {
        ::unlink(target.c_str());
    }
    return result;
}

DecryptionResult copyPlainFile(const std::string& source, const std::string& target)
{
    int inputDescriptor = -1;
    std::uint64_t length = 0;
    auto failure = openStored(source, inputDescriptor, length);
    FileDescriptor input(inputDescriptor);
    if (failure) {
        return *failure;
    }
    FileDescriptor output(createTarget(target));
    if (output.get() < 0) {
        return outputError(target, errno);
    }
    std::vector<unsigned char> buffer(chunkSize);
    DecryptionResult result;
    for (std::uint64_t remaining = length; remaining > 0 && result.status == DecryptionStatus::Done;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, chunkSize));
        if (readFully(input.get(), buffer.data(), want) != static_cast<ssize_t>(want)) {
            result = badInput("file changed while it was read");
        } else if (!writeFully(output.get(), buffer.data(), want)) {
            result = outputError(target, errno);
        }
        remaining -= want;
    }
    if (result.status == DecryptionStatus::Done && !output.close()) {
        result = outputError(target, errno);
    }
    if (result.status != DecryptionStatus::Done) {
        ::unlink(target.c_str());
    }
    return result;
}

} // namespace lumidex::decrypt
