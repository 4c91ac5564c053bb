#include "store/FileCopy.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/ResultCodes.h"

#include <algorithm>
#include <cerrno>
#include <memory>

namespace lumidex {

namespace {

std::int32_t percentOf(std::uint64_t done, std::uint64_t total)
{
    return total == 0 || done >= total ? 100 : static_cast<std::int32_t>(done * 100 / total);
}

bool cannotCopyInKernel(std::int32_t error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

// What one call moves inside the kernel: a larger step than a chunk costs far fewer calls, and
// still ends within a few milliseconds, so a stop is heard at once.
constexpr std::size_t kernelStep = 16 * copyChunkSize;

// Copies chunk by chunk; after each chunk calls `afterChunk(bytesCopied)`, whose non-zero answer
// stops the copy. A read or write error stops it too; `failedChunk` is told the error and the
// bytes copied before the failed chunk, and gives the result. The bytes move inside the kernel
// where the two files allow it (as cp does), else through a buffer; either way every chunk is
// reported once, in order.
template <typename AfterChunk, typename FailedChunk>
std::int32_t copyChunks(platform::InputFile& input, platform::OutputFile& output, AfterChunk afterChunk,
                        FailedChunk failedChunk)
{
    std::uint64_t copied = 0;
    std::uint64_t pending = 0; // moved by the kernel, not yet reported
    for (;;) {
        // The first step is one chunk: a copy that is stopped at its first report (every copy
        // after a cancel) keeps just that chunk, as a copy through the buffer does.
        const std::size_t step = copied + pending == 0 ? copyChunkSize : kernelStep;
        std::size_t moved = 0;
        const std::int32_t error = output.copyFrom(input, step, moved);
        // Nothing moved at the start is no proof of an empty file: some file systems answer 0
        // where they cannot copy in the kernel. The buffer tells.
        if (copied == 0 && pending == 0 && moved == 0 && (error == 0 || cannotCopyInKernel(error))) {
            break;
        }
        pending += moved;
        while (pending >= copyChunkSize || (moved == 0 && error == 0 && pending > 0)) {
            const std::uint64_t chunk = std::min<std::uint64_t>(pending, copyChunkSize);
            copied += chunk;
            pending -= chunk;
            if (const std::int32_t answer = afterChunk(copied); answer != 0) {
                return answer;
            }
        }
        if (error != 0) {
            return failedChunk(error, copied);
        }
        if (moved == 0) {
            return output.close();
        }
    }
    const auto buffer = std::make_unique<unsigned char[]>(copyChunkSize);
    for (;;) {
        std::size_t count = 0;
        std::int32_t error = input.read(buffer.get(), copyChunkSize, count);
        if (error == 0 && count > 0) {
            error = output.write(buffer.get(), count);
        }
        if (error != 0) {
            return failedChunk(error, copied);
        }
        if (count == 0) {
            return output.close();
        }
        copied += count;
        if (const std::int32_t answer = afterChunk(copied); answer != 0) {
            return answer;
        }
    }
}

} // namespace

std::int32_t copyFileWithProgress(const std::string& source, const std::string& destination,
                                  const CopyProgressCallback& progress)
{
    const auto report = [&](std::int32_t percent, std::int32_t error) {
        return progress ? progress(percent, error, destination) : 0;
    };
    platform::InputFile input;
    platform::OutputFile output;
    std::int32_t result = platform::createFolderWithParents(platform::parentPath(destination));
    if (result == 0) {
        result = input.open(source, platform::LinkPolicy::Refuse);
    }
    if (result == 0) {
        result = output.createNew(destination);
    }
    if (result != 0) {
        // Nothing was copied: the folder, the source or the destination is what failed.
    } else if (input.size() == 0) {
        return output.close();
    } else {
        const std::uint64_t size = input.size();
        result = copyChunks(
            input, output, [&](std::uint64_t copied) { return report(percentOf(copied, size), 0); },
            [&](std::int32_t error, std::uint64_t copied) {
                // Reported with the percent before the failed chunk, below 100, so that only the
                // closing report marks the item complete. An answer replaces the error only
                // when it asks to stop.
                const std::int32_t answer = report(std::min(percentOf(copied, size), 99), error);
                return answer != 0 ? answer : error;
            });
    }
    if (result > 0) {
        report(100, result);
    }
    return result;
}

std::int32_t copyFileForPreview(const std::string& source, const std::string& destination,
                                const ProgressCallback& progress)
{
    const auto report = [&](std::int32_t percent) { return progress ? progress(percent) : 0; };
    platform::InputFile input;
    platform::OutputFile output;
    // The copy is a new file that only this user can read; whatever link or earlier copy was at
    // its name goes first, so nothing is written through a link.
    if (input.open(source, platform::LinkPolicy::Refuse) != 0 ||
        platform::removeOwnFileOrLink(destination) != 0 || output.createPrivate(destination) != 0) {
        report(100);
        return result::Missing;
    }
    platform::setHiddenAttribute(destination);
    const std::uint64_t size = input.size();
    std::int32_t result = copyChunks(
        input, output, [&](std::uint64_t copied) { return report(percentOf(copied, size)); },
        [](std::int32_t error, std::uint64_t) { return error; });
    if (const std::int32_t closed = output.close(); result == 0) {
        result = closed;
    }
    if (result != 0) {
        // A cut-short copy must never be shown or played as if it were the whole file.
        platform::deleteFile(destination);
    }
    report(100);
    return result;
}

} // namespace lumidex
