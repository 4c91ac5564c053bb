// HEIF pictures (the HEIC photos of an iPhone, AVIF) decoded with libheif. A backup is untrusted:
// a file that declares more pixels than largestPicturePixels (in a picture's own size or in the
// canvas of a grid of tiles) is refused before anything is allocated for its pixels, and a
// damaged file (cut short, broken boxes, item references that loop) gives a result code, never a
// crash or a hang. Every call reads the file anew into a libheif context of its own and shares no
// state with another, so calls may run on several threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex::media {

// Above this many pixels a picture is not decoded (a 48-megapixel iPhone photo and a long
// panorama are well below it; 100,000 x 100,000 is not). Nor is one with a side of 32,768 pixels
// or more, the limit set for libheif.
constexpr std::uint64_t largestPicturePixels = 200'000'000;

// Files above this size are not read at all (the largest iPhone HEIC is some tens of MiB).
constexpr std::uint64_t largestHeifFileBytes = 512ull << 20;

// 8-bit RGBA pixels, rows top to bottom without padding between them, already turned upright
// as the file's own transformations say (rotation, mirror, crop).
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes
};

enum class PicturePart
{
    Primary,  // the picture itself
    Thumbnail // the small picture the file keeps for lists; the primary one where it has none
};

// Whether `header` (the first bytes of a file, 12 or more) starts an ISO base-media file whose
// brands make it a HEIF picture libheif reads: HEIC, HEIF or AVIF.
bool isHeifHeader(std::string_view header);

// Whether the file at `path` (opened without following a symbolic link) begins as isHeifHeader
// asks; false for a file that cannot be read.
bool isHeifFile(const std::string& path);

// Decodes a part of the HEIF file at `path` (opened without following a symbolic link).
// Returns 0 with `picture` filled; the system's code when the file cannot be read (ENOENT,
// ELOOP, EISDIR, ENOMEM, ...); result::PictureTooLarge above largestPicturePixels or
// largestHeifFileBytes; result::PictureUnreadable for anything libheif cannot decode. `picture`
// is empty on failure. A 12-megapixel photo takes some hundreds of milliseconds, its thumbnail a
// few: decode the thumbnail for lists.
std::int32_t decodeHeif(const std::string& path, PicturePart part, Picture& picture);

// The width and height the primary picture declares (turned as it is shown), without decoding
// it. Returns 0 or a code as decodeHeif; width and height are 0 on failure.
std::int32_t heifSize(const std::string& path, int& width, int& height);

// The JPEG to save beside a HEIF original: the primary picture at full size, turned upright,
// quality 92, with the file's Exif block in an APP1 segment (its Orientation tag set to 1, since
// the pixels are already upright; every other tag, the dates among them, kept byte for byte).
// An Exif block too long for one APP1 segment, or one that is not a TIFF structure, is left out.
// Returns 0 with the bytes in `jpeg`, or a code as decodeHeif (result::PictureTooLarge too for a
// side longer than the 65,500 pixels of a JPEG); `jpeg` is empty on failure.
std::int32_t heifToJpeg(const std::string& path, std::string& jpeg);

} // namespace lumidex::media
