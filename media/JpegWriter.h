// A JPEG written in memory with libjpeg from 8-bit RGBA pixels, with an optional Exif APP1
// segment.
#pragma once

#include "media/HeifPicture.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lumidex::media {

// Writes `picture` (alpha left out) as a baseline JPEG of `quality` (1 to 100) into `jpeg`.
// With an `exifPayload` ("Exif\0\0" and a TIFF structure, at most largestApp1Payload bytes) the
// APP1 segment follows the start-of-image marker directly, in place of a JFIF header. Returns 0;
// result::PictureTooLarge for a side beyond the 65,500 pixels a JPEG can hold; EINVAL for a
// picture whose pixels do not match its size or a payload too long; ENOMEM when libjpeg runs out
// of memory. `jpeg` is empty on failure.
std::int32_t writeJpeg(const Picture& picture, int quality, std::string_view exifPayload, std::string& jpeg);

} // namespace lumidex::media
