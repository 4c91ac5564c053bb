// Reading and writing files as raw bytes, whole-file read, copy, safe replacement and delete, and
// the hidden attribute. Paths are UTF-8; error values are the system's codes (0 = success).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumidex::platform {

// Whether opening a path may follow a symbolic link in its last component. Files of a backup
// are opened with Refuse: a link there could reach any file of the computer.
enum class LinkPolicy
{
    Follow,
    Refuse
};

// A regular file opened for reading. Opening a folder or anything that is not a regular file
// (a FIFO, a device) fails at once, so a reader never blocks on one or mistakes a folder for an
// empty file.
class InputFile
{
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;

    // Returns 0 or the system's error code (ELOOP for a link that `links` refuses).
    std::int32_t open(const std::string& path, LinkPolicy links = LinkPolicy::Follow);
    bool isOpen() const { return m_descriptor >= 0; }
    std::uint64_t size() const { return m_size; }

    // Reads up to `capacity` bytes; `bytesRead` is 0 at the end of the file. Returns 0 or the
    // system's error code.
    std::int32_t read(void* buffer, std::size_t capacity, std::size_t& bytesRead);

    // Reads until `capacity` bytes are in or the file ends. Returns 0 or the error code.
    std::int32_t readFully(void* buffer, std::size_t capacity, std::size_t& bytesRead);

    // Reads up to `capacity` bytes starting at `offset` without moving the read position;
    // `bytesRead` is short only at the end of the file. Returns 0 or the system's error code.
    std::int32_t readAt(std::uint64_t offset, void* buffer, std::size_t capacity, std::size_t& bytesRead);

    void close();

private:
    friend class OutputFile;

    int m_descriptor = -1;
    std::uint64_t m_size = 0;
};

// The first bytes of a regular file, for a look at its type: up to `capacity` bytes from its
// start, and its size. It is opened as InputFile::open opens it (a FIFO or device fails at once,
// `links` as given), with one status call and one read: a regular file's reads never wait, so
// its descriptor stays non-blocking. Returns 0 or the system's error code; `size` is 0 when the
// file could not be opened.
std::int32_t readFileStart(const std::string& path, LinkPolicy links, void* buffer, std::size_t capacity,
                           std::size_t& bytesRead, std::uint64_t& size);

// A file created for writing, replacing any earlier file of that name whole.
class OutputFile
{
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or truncates the file. Returns 0 or the system's error code.
    std::int32_t create(const std::string& path);
    // Creates the file only when nothing (not even a dangling link) is at `path`, so that a
    // file of the user's is never replaced; EEXIST otherwise. Returns 0 or the system's code.
    std::int32_t createNew(const std::string& path);
    // As createNew, but only the current user may read or write the file (rw-------): for
    // copies of a person's data that the program keeps for a moment.
    std::int32_t createPrivate(const std::string& path);
    bool isOpen() const { return m_descriptor >= 0; }

    // Writes all `size` bytes. Returns 0 or the system's error code (a full disk among them).
    std::int32_t write(const void* data, std::size_t size);

    // Moves up to `capacity` bytes from the read position of `input` to the end of this file
    // inside the kernel, without passing them through the program; `copied` is 0 at the end of
    // the input. Returns 0 or the system's error code; EXDEV, EINVAL, ENOSYS, EOPNOTSUPP or
    // EPERM mean the two files cannot be copied this way and nothing was moved.
    std::int32_t copyFrom(InputFile& input, std::size_t capacity, std::size_t& copied);

    // Flushes and closes; returns the first error of the close, else 0.
    std::int32_t close();

private:
    int m_descriptor = -1;
};

// Reads a regular file whole into `bytes`, but never more than `limit` bytes. Returns 0, the
// system's error code (bytes then empty), or EFBIG when the file is longer than `limit` (bytes
// then holds its first `limit` bytes).
std::int32_t readFileBytes(const std::string& path, std::size_t limit, std::string& bytes);

// Replaces the file at `path` with `contents` so that a crash or a full disk never leaves it
// half-written: the contents go to a new file in the same folder, are flushed to the disk, and
// that file is then renamed over `path`. The permission bits of the file it replaces are kept; a
// new file gets rw-r--r-- less the umask; a symbolic link at `path` is replaced by the file.
// Returns 0 or the system's error code; on failure the file at `path` is untouched and the
// temporary file is gone.
std::int32_t replaceFileAtomically(const std::string& path, std::string_view contents);

// Copies a file whole, replacing the destination. Returns 0 or the system's error code.
std::int32_t copyFile(const std::string& source, const std::string& destination);

// Copies a file whole into a new file: the source is opened by `links`, and the destination is
// created only when nothing is at its path (EEXIST otherwise, and nothing is changed). A copy
// that fails part way is removed, so no cut-short file is left behind as if it were whole.
// Returns 0 or the system's error code.
std::int32_t copyToNewFile(const std::string& source, const std::string& destination, LinkPolicy links);

// Deletes one file. Returns 0 or the system's error code.
std::int32_t deleteFile(const std::string& path);

// Clears `path` for a new file of ours: removes a regular file or a symbolic link there that
// belongs to the current user (a link itself, never what it points to). Returns 0 when nothing
// is left at `path`, EEXIST when something else is there (a folder, another user's file).
std::int32_t removeOwnFileOrLink(const std::string& path);

// Whether a symbolic link is at `path` (the link itself, whatever it points to).
bool isSymbolicLink(const std::string& path);

// Size of a regular file; nothing when it is missing or not a regular file.
std::optional<std::uint64_t> fileSize(const std::string& path);

// Marks a file or folder hidden. Files whose names do not begin with a dot have no hidden
// attribute on this platform, so this does nothing and reports success.
std::int32_t setHiddenAttribute(const std::string& path);

} // namespace lumidex::platform
