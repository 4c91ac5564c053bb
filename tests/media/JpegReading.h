// Reading back the JPEG files that the media module writes: its marker segments, parsed the way
// an Exif reader walks them, and its pixels, decoded with libjpeg.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumidex {

struct JpegSegment
{
    std::uint8_t marker = 0; // the byte after 0xFF: 0xE0 APP0, 0xE1 APP1, 0xC0 SOF0, ...
    std::string payload;     // without the marker and the length field
};

// The segments from the start of the image up to and including the start of scan; nothing when
// the bytes do not start with SOI or a segment runs past the end.
std::optional<std::vector<JpegSegment>> jpegSegments(const std::string& jpeg);

struct DecodedJpeg
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // width * height * 3
};

// The pixels of `jpeg` as RGB; nothing when libjpeg cannot decode it.
std::optional<DecodedJpeg> decodeJpeg(const std::string& jpeg);

} // namespace lumidex
