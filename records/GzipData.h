// Inflating the compressed blobs of a backup's databases, with a cap on what they may grow to: a
// few kilobytes of hostile data can claim gigabytes when inflated.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumidex {

// The most that one blob may inflate to.
constexpr std::size_t inflatedSizeLimit = 64u << 20;

// The inflated bytes of one gzip (or zlib) stream at the start of `compressed`; bytes after the
// stream's end are ignored. Returns nothing when the stream is damaged or truncated, or when it
// would inflate to more than `limit` bytes; memory never grows much beyond the limit.
std::optional<std::string> inflateStream(std::string_view compressed, std::size_t limit = inflatedSizeLimit);

} // namespace lumidex
