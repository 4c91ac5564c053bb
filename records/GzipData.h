// Inflating the compressed blobs of a backup's databases, with a cap on what they may grow to: a
// few kilobytes of hostile data can claim gigabytes when inflated.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumidex {

// The most that one blob may inflate to.
constexpr std::size_t inflatedSizeLimit = 64u << 20;

// One zlib inflater for many streams in turn, so that a reader of thousands of small blobs sets
// it up once.
class StreamInflater
{
public:
    StreamInflater();
    ~StreamInflater();
    StreamInflater(const StreamInflater&) = delete;
    StreamInflater& operator=(const StreamInflater&) = delete;

    // Replaces `inflated` with the bytes of one gzip (or zlib) stream at the start of
    // `compressed`; bytes after the stream's end are ignored. Returns false when the stream is
    // damaged or truncated, or when it would inflate to more than `limit` bytes (`inflated` then
    // holds a part); memory never grows much beyond the limit. Reusing `inflated` saves its
    // allocation.
    bool inflate(std::string_view compressed, std::string& inflated, std::size_t limit = inflatedSizeLimit);

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
};

// The inflated bytes, or nothing where inflate() returns false, with an inflater of its own.
std::optional<std::string> inflateStream(std::string_view compressed, std::size_t limit = inflatedSizeLimit);

} // namespace lumidex
