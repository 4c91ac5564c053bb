// zlib's inflate with automatic detection of the gzip and zlib headers (32 + MAX_WBITS), fed the
// whole input at once and emptied into a string that grows in doubling steps up to the limit.
#include "records/GzipData.h"

#include <algorithm>
#include <climits>
#include <zlib.h>

namespace lumidex {

namespace {

// The first output room, and the most that it grows by at once: a note body inflates to a few
// kilobytes, and zero-filling more for each one would cost more than inflating it.
constexpr std::size_t firstOutputRoom = 4u << 10;
constexpr std::size_t largestOutputStep = 4u << 20;

} // namespace

struct StreamInflater::Stream
{
    z_stream zlib {};
    bool ready = false;
    bool used = false;
};

StreamInflater::StreamInflater()
    : m_stream(std::make_unique<Stream>())
{
    m_stream->ready = inflateInit2(&m_stream->zlib, 32 + MAX_WBITS) == Z_OK;
}

StreamInflater::~StreamInflater()
{
    if (m_stream->ready) {
        inflateEnd(&m_stream->zlib);
    }
}

bool StreamInflater::inflate(std::string_view compressed, std::string& inflated, std::size_t limit)
{
    inflated.clear();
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
