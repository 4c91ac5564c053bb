// The Exif block of a HEIF picture made ready for the JPEG saved beside it: found inside the
// HEIF Exif item, its Orientation set to upright (the saved pixels already are), and wrapped for
// an APP1 segment. Every offset and count inside the block is checked against its length.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumidex::media {

// The payload of one APP1 segment is at most this long: the segment's 16-bit length counts
// itself too.
constexpr std::size_t largestApp1Payload = 65533;

// The TIFF structure inside the data of a HEIF Exif item, which starts with a 4-byte big-endian
// count of the bytes to skip before the TIFF header ("Exif\0\0" there, as some writers put it, is
// skipped too). Nothing when the count points past the end or no TIFF header follows.
std::optional<std::string_view> tiffOfHeifExif(std::string_view item);

// Sets the Orientation tag of the first directory (IFD0) to 1 when it is there as a SHORT,
// leaving every other byte as it is; both byte orders. Returns false when `tiff` is no TIFF
// structure: a header other than "II*\0" or "MM\0*", or a first directory whose offset or
// entries reach past the end.
bool setOrientationUpright(std::string& tiff);

// The APP1 payload ("Exif\0\0" and the TIFF structure, turned upright) for the Exif item of a
// HEIF picture. Nothing when the item holds no TIFF structure or the payload would not fit one
// APP1 segment.
std::optional<std::string> uprightExifPayload(std::string_view heifExifItem);

} // namespace lumidex::media
