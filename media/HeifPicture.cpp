// Decoding HEIF pictures and saving them as JPEG: the entry points of media/, each one file read,
// one libheif context, and every libheif object freed before it returns.
#include "media/HeifPicture.h"

#include "media/ExifBlock.h"
#include "media/HeifFile.h"
#include "media/JpegWriter.h"

#include <cerrno>
#include <new>
#include <optional>

namespace lumidex::media {

namespace {

// The JPEG quality of a saved picture: high enough that the loss does not show.
constexpr int savedJpegQuality = 92;

// Opens `path` and hands out its primary picture.
std::int32_t openPrimary(const std::string& path, HeifFile& file, HeifHandlePtr& primary)
{
    if (const std::int32_t code = file.open(path); code != 0) {
        return code;
    }
    return file.primary(primary);
}

std::int32_t decodePart(const std::string& path, PicturePart part, Picture& picture)
{
    HeifFile file;
    HeifHandlePtr primary;
    if (const std::int32_t code = openPrimary(path, file, primary); code != 0) {
        return code;
    }
    if (part == PicturePart::Thumbnail) {
        HeifHandlePtr thumbnail;
        if (const std::int32_t code = HeifFile::thumbnailOf(primary.get(), thumbnail); code != 0) {
            return code;
        }
        if (thumbnail) {
            return decodeRgba(thumbnail.get(), picture);
        }
    }
    return decodeRgba(primary.get(), picture);
}

std::int32_t saveAsJpeg(const std::string& path, std::string& jpeg)
{
    HeifFile file;
    HeifHandlePtr primary;
    if (const std::int32_t code = openPrimary(path, file, primary); code != 0) {
        return code;
    }
    Picture picture;
    if (const std::int32_t code = decodeRgba(primary.get(), picture); code != 0) {
        return code;
    }
    const std::optional<std::string> exif = uprightExifPayload(exifItemOf(primary.get()));
    return writeJpeg(picture, savedJpegQuality, exif ? std::string_view(*exif) : std::string_view(), jpeg);
}

} // namespace

// libheif is C++ inside, and an allocation it cannot make may come out of it as std::bad_alloc;
// no exception leaves this module.

std::int32_t decodeHeif(const std::string& path, PicturePart part, Picture& picture)
{
    picture = {};
    try {
        const std::int32_t code = decodePart(path, part, picture);
        if (code != 0) {
            picture = {};
        }
        return code;
    } catch (const std::bad_alloc&) {
        picture = {};
        return ENOMEM;
    }
}

std::int32_t heifSize(const std::string& path, int& width, int& height)
{
    width = 0;
    height = 0;
    try {
        HeifFile file;
        HeifHandlePtr primary;
        if (const std::int32_t code = openPrimary(path, file, primary); code != 0) {
            return code;
        }
        width = heif_image_handle_get_width(primary.get());
        height = heif_image_handle_get_height(primary.get());
        return 0;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

std::int32_t heifToJpeg(const std::string& path, std::string& jpeg)
{
    jpeg.clear();
    try {
        const std::int32_t code = saveAsJpeg(path, jpeg);
        if (code != 0) {
            jpeg.clear();
        }
        return code;
    } catch (const std::bad_alloc&) {
        jpeg.clear();
        return ENOMEM;
    }
}

} // namespace lumidex::media
