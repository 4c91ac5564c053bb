// A HEIF file read into memory and parsed by libheif, with the checks that keep an untrusted
// file within bounds: its length before it is read, the canvases of its grids and overlays
// before libheif parses it, and the declared size of every picture before it is decoded. Every
// libheif object is held by an owner that frees it on every path. Used by media/ only.
#pragma once

#include "media/HeifPicture.h"

#include <cstdint>
#include <libheif/heif.h>
#include <memory>
#include <string>

namespace lumidex::media {

template <auto release>
struct HeifRelease
{
    template <typename T>
    void operator()(T* object) const
    {
        release(object);
    }
};

using HeifContextPtr = std::unique_ptr<heif_context, HeifRelease<heif_context_free>>;
using HeifHandlePtr = std::unique_ptr<heif_image_handle, HeifRelease<heif_image_handle_release>>;
using HeifImagePtr = std::unique_ptr<heif_image, HeifRelease<heif_image_release>>;
using HeifDecodingOptionsPtr =
    std::unique_ptr<heif_decoding_options, HeifRelease<heif_decoding_options_free>>;

class HeifFile
{
public:
    // Reads the file at `path` (not through a symbolic link) and lets libheif parse its boxes.
    // Returns 0; the system's code when it cannot be read; result::PictureTooLarge above
    // largestHeifFileBytes (nothing is read then), for a grid or overlay canvas above
    // largestPicturePixels, or for a picture beyond libheif's limits; result::PictureUnreadable
    // when its boxes are damaged or libheif cannot parse it.
    std::int32_t open(const std::string& path);

    // The primary picture, its declared size checked against largestPicturePixels. Returns 0,
    // result::PictureTooLarge or result::PictureUnreadable.
    std::int32_t primary(HeifHandlePtr& handle) const;

    // The first thumbnail of `primary`, its size checked the same way; `thumbnail` stays empty,
    // with 0, when the picture has none. Returns 0 or a code as primary().
    static std::int32_t thumbnailOf(const heif_image_handle* primary, HeifHandlePtr& thumbnail);

private:
    // The bytes libheif reads in place: declared before the context, so they outlive it.
    std::unique_ptr<std::uint8_t[]> m_bytes;
    HeifContextPtr m_context;
};

// Decodes the picture of `handle` as 8-bit RGBA with the file's rotation, mirror and crop
// applied. Returns 0 with `picture` filled; result::PictureUnreadable when libheif cannot decode
// it; result::PictureTooLarge when it turns out above largestPicturePixels; ENOMEM when its
// pixels cannot be held. `picture` is empty on failure.
std::int32_t decodeRgba(const heif_image_handle* handle, Picture& picture);

// The data of the first Exif item that describes `handle`, as libheif keeps it (a 4-byte offset
// to the TIFF header first). Empty when there is none, when libheif cannot read it, or when it is
// far longer than any Exif block that fits a JPEG.
std::string exifItemOf(const heif_image_handle* handle);

} // namespace lumidex::media
