// The lines the caller reads while the decryption works: "Count: n" after every file handled,
// "Skipped: …" and "Failed: …" for single files, "Decrypted: d, skipped: s, failed: f" when every
// record has been handled, "Wrong password" and "Error: …" at the end. Each line is written whole
// and flushed, from any thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace lumidex::decrypt {

class ProgressLines
{
public:
    explicit ProgressLines(std::FILE* stream)
        : m_stream(stream)
    { }

    void line(std::string_view text);
    // Counts one more file handled and prints the count.
    void fileHandled();
    void skipped(std::string_view fileId, std::string_view reason);
    void failed(std::string_view fileId, std::string_view reason);
    // The closing line: how many of the files handled were decrypted, skipped and failed.
    void summary();

private:
    void writeLocked(std::string_view text);

    std::mutex m_mutex;
    std::FILE* m_stream;
    std::uint64_t m_count = 0;
    std::uint64_t m_skipped = 0;
    std::uint64_t m_failed = 0;
};

// A hashed name from the manifest as it may be printed: letters and digits only, at most 64, so
// that no text of the backup can forge a line of its own.
std::string printableFileId(std::string_view fileId);

} // namespace lumidex::decrypt
