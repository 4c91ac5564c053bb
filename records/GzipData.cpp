// zlib's inflate with automatic detection of the gzip and zlib headers (32 + MAX_WBITS), fed the
// whole input at once and emptied into a string that grows in steps up to the limit.
#include "records/GzipData.h"

#include <algorithm>
#include <climits>
#include <zlib.h>

namespace lumidex {

namespace {

constexpr std::size_t outputStep = 64u << 10;

class Inflater
{
public:
    Inflater() { m_ready = inflateInit2(&m_stream, 32 + MAX_WBITS) == Z_OK; }
    ~Inflater()
    {
        if (m_ready) {
            inflateEnd(&m_stream);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool ready() const { return m_ready; }
    z_stream& stream() { return m_stream; }

private:
    z_stream m_stream {};
    bool m_ready = false;
};

} // namespace

std::optional<std::string> inflateStream(std::string_view compressed, std::size_t limit)
{
    // zlib counts its input in 32-bit units; no blob this large is read whole anyway.
    if (compressed.size() > UINT_MAX) {
        return std::nullopt;
    }
    Inflater inflater;
    if (!inflater.ready()) {
        return std::nullopt;
    }
    z_stream& stream = inflater.stream();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());

    std::string inflated;
    for (;;) {
        // One byte beyond the limit shows a stream that would grow past it.
        const std::size_t room = std::min(outputStep, limit + 1 - inflated.size());
        const std::size_t used = inflated.size();
        inflated.resize(used + room);
        stream.next_out = reinterpret_cast<Bytef*>(inflated.data() + used);
        stream.avail_out = static_cast<uInt>(room);
        const int result = inflate(&stream, Z_NO_FLUSH);
        inflated.resize(used + room - stream.avail_out);
        if (inflated.size() > limit) {
            return std::nullopt;
        }
        if (result == Z_STREAM_END) {
            return inflated;
        }
        // There is always output room, so anything but progress is damage; all input taken with
        // room left over means the input ended inside the stream.
        if (result != Z_OK || (stream.avail_in == 0 && stream.avail_out != 0)) {
            return std::nullopt;
        }
    }
}

} // namespace lumidex
