// Reading, parsing and decoding a HEIF file with libheif, within the bounds set in HeifPicture.h.
#include "media/HeifFile.h"

#include "media/HeifCanvases.h"
#include "platform/Files.h"
#include "platform/ResultCodes.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace lumidex::media {

namespace {

// libheif refuses a picture, a grid or an overlay with a side this long or longer. It checks each
// side alone, so a limit low enough to bound the area would refuse a phone's panoramas: it is set
// well above their long side, and the area is checked by checkDerivedCanvases and
// checkDeclaredSize.
constexpr int libheifSideLimit = 32768;

// Far above the Exif block of any camera (one APP1 segment holds at most 64 KiB); the cap only
// keeps a hostile item from costing as much memory again as the file.
constexpr std::size_t largestExifItemBytes = 1 << 20;

std::int32_t codeOf(const heif_error& error)
{
    if (error.code == heif_error_Ok) {
        return 0;
    }
    // libheif refuses with this subcode what exceeds its limits: the size of a picture, of a
    // box or of the number of items, all of them more than the program is willing to decode.
    if (error.subcode == heif_suberror_Security_limit_exceeded) {
        return result::PictureTooLarge;
    }
    return result::PictureUnreadable;
}

bool exceedsLargestPicture(int width, int height)
{
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > largestPicturePixels;
}

// The size a picture declares, as shown (after rotation and crop) and as coded (ispe), both
// checked before anything is decoded.
std::int32_t checkDeclaredSize(const heif_image_handle* handle)
{
    const int width = heif_image_handle_get_width(handle);
    const int height = heif_image_handle_get_height(handle);
    if (width <= 0 || height <= 0) {
        return result::PictureUnreadable;
    }
    const int codedWidth = heif_image_handle_get_ispe_width(handle);
    const int codedHeight = heif_image_handle_get_ispe_height(handle);
    if (exceedsLargestPicture(width, height) ||
        (codedWidth > 0 && codedHeight > 0 && exceedsLargestPicture(codedWidth, codedHeight))) {
        return result::PictureTooLarge;
    }
    return 0;
}

} // namespace

std::int32_t HeifFile::open(const std::string& path)
{
    m_context.reset(); // before the bytes it reads go
    m_bytes.reset();
    platform::InputFile input;
    if (const std::int32_t code = input.open(path, platform::LinkPolicy::Refuse); code != 0) {
        return code;
    }
    if (input.size() > largestHeifFileBytes) {
        return result::PictureTooLarge;
    }
    const std::size_t capacity = static_cast<std::size_t>(input.size());
    m_bytes.reset(new (std::nothrow) std::uint8_t[capacity == 0 ? 1 : capacity]);
    if (!m_bytes) {
        return ENOMEM;
    }
    std::size_t length = 0;
    if (const std::int32_t code = input.readFully(m_bytes.get(), capacity, length); code != 0) {
        return code;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(m_bytes.get()), length);
    if (const std::int32_t code = checkDerivedCanvases(bytes); code != 0) {
        return code;
    }
    m_context.reset(heif_context_alloc());
    if (!m_context) {
        return ENOMEM;
    }
    heif_context_set_maximum_image_size_limit(m_context.get(), libheifSideLimit);
    return codeOf(
        heif_context_read_from_memory_without_copy(m_context.get(), m_bytes.get(), length, nullptr));
}

std::int32_t HeifFile::primary(HeifHandlePtr& handle) const
{
    handle.reset();
    if (!m_context) {
        return result::PictureUnreadable;
    }
    heif_image_handle* found = nullptr;
    const std::int32_t code = codeOf(heif_context_get_primary_image_handle(m_context.get(), &found));
    handle.reset(found);
    if (code != 0) {
        handle.reset();
        return code;
    }
    const std::int32_t sizeCode = checkDeclaredSize(handle.get());
    if (sizeCode != 0) {
        handle.reset();
    }
    return sizeCode;
}

std::int32_t HeifFile::thumbnailOf(const heif_image_handle* primary, HeifHandlePtr& thumbnail)
{
    thumbnail.reset();
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_thumbnail_IDs(primary, &id, 1) < 1) {
        return 0;
    }
    heif_image_handle* found = nullptr;
    const std::int32_t code = codeOf(heif_image_handle_get_thumbnail(primary, id, &found));
    thumbnail.reset(found);
    if (code != 0) {
        thumbnail.reset();
        return code;
    }
    const std::int32_t sizeCode = checkDeclaredSize(thumbnail.get());
    if (sizeCode != 0) {
        thumbnail.reset();
    }
    return sizeCode;
}

std::int32_t decodeRgba(const heif_image_handle* handle, Picture& picture)
{
    picture = {};
    const HeifDecodingOptionsPtr options(heif_decoding_options_alloc());
    if (!options) {
        return ENOMEM;
    }
    // Ten-bit and HDR pictures come out as 8 bits a channel like every other.
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    const std::int32_t code = codeOf(heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                                                       heif_chroma_interleaved_RGBA, options.get()));
    const HeifImagePtr image(decoded);
    if (code != 0) {
        return code;
    }
    if (!image) {
        return result::PictureUnreadable;
    }
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || width <= 0 || height <= 0 ||
        heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8) {
        return result::PictureUnreadable;
    }
    if (exceedsLargestPicture(width, height)) {
        return result::PictureTooLarge;
    }
    const std::size_t rowLength = static_cast<std::size_t>(width) * 4;
    if (stride < 0 || static_cast<std::size_t>(stride) < rowLength) {
        return result::PictureUnreadable;
    }
    try {
        picture.rgba.resize(rowLength * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    for (int row = 0; row < height; ++row) {
        std::memcpy(picture.rgba.data() + rowLength * static_cast<std::size_t>(row),
                    plane + static_cast<std::size_t>(stride) * static_cast<std::size_t>(row), rowLength);
    }
    picture.width = width;
    picture.height = height;
    return 0;
}

std::string exifItemOf(const heif_image_handle* handle)
{
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1) {
        return {};
    }
    const std::size_t length = heif_image_handle_get_metadata_size(handle, id);
    if (length == 0 || length > largestExifItemBytes) {
        return {};
    }
    std::string item(length, '\0');
    if (codeOf(heif_image_handle_get_metadata(handle, id, item.data())) != 0) {
        return {};
    }
    return item;
}

} // namespace lumidex::media
