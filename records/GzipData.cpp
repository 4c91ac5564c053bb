// A gzip stream whose trailer states its size is inflated by libdeflate in one call into a buffer
// of that size and a little room (about twice as fast as zlib, which dominates reading a note
// store). Anything else (a zlib stream, trailing bytes, a size that does not fit) goes through
// zlib's inflate with automatic detection of the gzip and zlib headers (32 + MAX_WBITS), fed the
// whole input at once and emptied into a string that grows in doubling steps up to the limit.
#include "records/GzipData.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <libdeflate.h>
#include <zlib.h>

namespace lumidex {

namespace {

// The first output room, and the most that it grows by at once: a note body inflates to a few
// kilobytes, and zero-filling more for each one would cost more than inflating it.
constexpr std::size_t firstOutputRoom = 4u << 10;
constexpr std::size_t largestOutputStep = 4u << 20;

// A gzip member: a 10-byte header, the data and an 8-byte trailer whose last four bytes are the
// inflated size (modulo 2^32), little-endian.
constexpr std::size_t smallestGzipMember = 18;

// Room past the stated size for libdeflate's fast loop, which runs only while the output has room
// for the longest match and a few words beyond it; with none, the last few hundred bytes of each
// body go through its slow loop, a sixth of the time of inflating a note store's small bodies.
constexpr std::size_t wholeInflateRoom = 320;

// Deflate cannot inflate by more than this ratio; a larger stated size is a lie, and believing it
// would have every hostile blob claim a buffer of the whole limit.
constexpr std::size_t largestDeflateRatio = 1032;

std::optional<std::size_t> statedGzipSize(std::string_view compressed)
{
    if (compressed.size() < smallestGzipMember || static_cast<unsigned char>(compressed[0]) != 0x1F ||
        static_cast<unsigned char>(compressed[1]) != 0x8B) {
        return std::nullopt;
    }
    std::uint32_t size = 0;
    for (std::size_t index = 0; index < 4; ++index) {
        size |=
            static_cast<std::uint32_t>(static_cast<unsigned char>(compressed[compressed.size() - 4 + index]))
            << (8 * index);
    }
    return size;
}

} // namespace

struct StreamInflater::Stream
{
    z_stream zlib {};
    bool ready = false;
    bool used = false;
    libdeflate_decompressor* whole = nullptr;

    // Inflates a gzip stream that fills `compressed` exactly and states its size; false when it
    // does not, so that zlib takes it on (and fails a stream whose size is not the stated one).
    // The room is never part of the result.
    bool inflateWhole(std::string_view compressed, std::string& inflated, std::size_t limit)
    {
        const std::optional<std::size_t> stated = statedGzipSize(compressed);
        if (!whole || !stated || *stated > limit || *stated == 0 ||
            *stated / largestDeflateRatio > compressed.size()) {
            return false;
        }
        inflated.resize(*stated + wholeInflateRoom);
        std::size_t taken = 0;
        std::size_t made = 0;
        const libdeflate_result result = libdeflate_gzip_decompress_ex(
            whole, compressed.data(), compressed.size(), inflated.data(), inflated.size(), &taken, &made);
        if (result != LIBDEFLATE_SUCCESS || taken != compressed.size() || made != *stated) {
            inflated.clear();
            return false;
        }
        inflated.resize(made);
        return true;
    }
};

StreamInflater::StreamInflater()
    : m_stream(std::make_unique<Stream>())
{
    m_stream->ready = inflateInit2(&m_stream->zlib, 32 + MAX_WBITS) == Z_OK;
    m_stream->whole = libdeflate_alloc_decompressor();
}

StreamInflater::~StreamInflater()
{
    if (m_stream->ready) {
        inflateEnd(&m_stream->zlib);
    }
    if (m_stream->whole) {
        libdeflate_free_decompressor(m_stream->whole);
    }
}

bool StreamInflater::inflate(std::string_view compressed, std::string& inflated, std::size_t limit)
{
    inflated.clear();
    if (m_stream->inflateWhole(compressed, inflated, limit)) {
        return true;
    }
    // zlib counts its input in 32-bit units; no blob this large is read whole anyway.
    if (!m_stream->ready || compressed.size() > UINT_MAX) {
        return false;
    }
    z_stream& stream = m_stream->zlib;
    if (m_stream->used && inflateReset(&stream) != Z_OK) {
        return false;
    }
    m_stream->used = true;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());

    for (;;) {
        // Room doubles the output so far; one byte beyond the limit shows a stream that would grow
        // past it.
        const std::size_t step = std::clamp(inflated.size(), firstOutputRoom, largestOutputStep);
        const std::size_t room = std::min(step, limit + 1 - inflated.size());
        const std::size_t used = inflated.size();
        inflated.resize(used + room);
        stream.next_out = reinterpret_cast<Bytef*>(inflated.data() + used);
        stream.avail_out = static_cast<uInt>(room);
        const int result = ::inflate(&stream, Z_NO_FLUSH);
        inflated.resize(used + room - stream.avail_out);
        if (inflated.size() > limit) {
            return false;
        }
        if (result == Z_STREAM_END) {
            return true;
        }
        // There is always output room, so anything but progress is damage; all input taken with
        // room left over means the input ended inside the stream.
        if (result != Z_OK || (stream.avail_in == 0 && stream.avail_out != 0)) {
            return false;
        }
    }
}

std::optional<std::string> inflateStream(std::string_view compressed, std::size_t limit)
{
    StreamInflater inflater;
    std::string inflated;
    if (!inflater.inflate(compressed, inflated, limit)) {
        return std::nullopt;
    }
    return inflated;
}

} // namespace lumidex
