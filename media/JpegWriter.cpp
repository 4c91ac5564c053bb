// The JPEG writer over libjpeg. libjpeg reports a failure by calling its error handler, which by
// default ends the process; here the handler jumps back to the one frame that set the jump, and
// that frame holds nothing the jump could leave half-done.
#include "media/JpegWriter.h"

#include "media/ExifBlock.h"
#include "platform/ResultCodes.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <new>

namespace lumidex::media {

namespace {

struct JpegFailure
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void leaveJpeg(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

// Everything libjpeg changes lives here, outside the frame that sets the jump.
struct JpegJob
{
    jpeg_compress_struct info;
    JpegFailure failure;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

void compressRows(JpegJob& job, const Picture& picture, int quality, std::string_view exifPayload)
{
    jpeg_create_compress(&job.info);
    jpeg_mem_dest(&job.info, &job.buffer, &job.size);
    job.info.image_width = static_cast<JDIMENSION>(picture.width);
    job.info.image_height = static_cast<JDIMENSION>(picture.height);
    job.info.input_components = 4;
    job.info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&job.info);
    jpeg_set_quality(&job.info, quality, TRUE);
    // Exif readers expect APP1 right after the start of the image.
    job.info.write_JFIF_header = exifPayload.empty() ? TRUE : FALSE;
    jpeg_start_compress(&job.info, TRUE);
    if (!exifPayload.empty()) {
        jpeg_write_marker(&job.info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exifPayload.data()),
                          static_cast<unsigned int>(exifPayload.size()));
    }
    const std::size_t rowLength = static_cast<std::size_t>(picture.width) * 4;
    while (job.info.next_scanline < job.info.image_height) {
        // libjpeg only reads the rows it is given, through a pointer type without const.
        JSAMPROW row = const_cast<JSAMPROW>(picture.rgba.data() + rowLength * job.info.next_scanline);
        jpeg_write_scanlines(&job.info, &row, 1);
    }
    jpeg_finish_compress(&job.info);
}

bool compress(JpegJob& job, const Picture& picture, int quality, std::string_view exifPayload)
{
    if (setjmp(job.failure.jump) != 0) {
        return false;
    }
    compressRows(job, picture, quality, exifPayload);
    return true;
}

} // namespace

std::int32_t writeJpeg(const Picture& picture, int quality, std::string_view exifPayload, std::string& jpeg)
{
    jpeg.clear();
    if (picture.width <= 0 || picture.height <= 0 || quality < 1 || quality > 100 ||
        picture.rgba.size() !=
            static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4 ||
        exifPayload.size() > largestApp1Payload) {
        return EINVAL;
    }
    if (picture.width > JPEG_MAX_DIMENSION || picture.height > JPEG_MAX_DIMENSION) {
        return result::PictureTooLarge;
    }
    JpegJob job {};
    job.info.err = jpeg_std_error(&job.failure.manager);
    job.failure.manager.error_exit = leaveJpeg;
    const bool written = compress(job, picture, quality, exifPayload);
    jpeg_destroy_compress(&job.info);
    std::int32_t code = written ? 0 : ENOMEM;
    if (written) {
        try {
            jpeg.assign(reinterpret_cast<const char*>(job.buffer), job.size);
        } catch (const std::bad_alloc&) {
            code = ENOMEM;
        }
    }
    std::free(job.buffer);
    return code;
}

} // namespace lumidex::media
