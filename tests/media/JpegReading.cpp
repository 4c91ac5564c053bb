// The JPEG reading of the media tests. libjpeg's failures jump back to the frame that set the
// jump, which holds nothing the jump could skip.
#include "tests/media/JpegReading.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace lumidex {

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

// Decoding keeps quiet about damage it can mend; the test looks at the pixels instead.
void ignoreMessage(j_common_ptr) { }

struct DecodeJob
{
    jpeg_decompress_struct info;
    JpegFailure failure;
    DecodedJpeg picture;
};

void decompressRows(DecodeJob& job, const std::string& jpeg)
{
    jpeg_create_decompress(&job.info);
    jpeg_mem_src(&job.info, reinterpret_cast<const unsigned char*>(jpeg.data()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&job.info, TRUE);
    job.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&job.info);
    job.picture.width = static_cast<int>(job.info.output_width);
    job.picture.height = static_cast<int>(job.info.output_height);
    const std::size_t rowLength = static_cast<std::size_t>(job.info.output_width) * 3;
    job.picture.rgb.resize(rowLength * job.info.output_height);
    while (job.info.output_scanline < job.info.output_height) {
        JSAMPROW row = job.picture.rgb.data() + rowLength * job.info.output_scanline;
        jpeg_read_scanlines(&job.info, &row, 1);
    }
    jpeg_finish_decompress(&job.info);
}

bool decompress(DecodeJob& job, const std::string& jpeg)
{
    if (setjmp(job.failure.jump) != 0) {
        return false;
    }
    decompressRows(job, jpeg);
    return true;
}

} // namespace

std::optional<std::vector<JpegSegment>> jpegSegments(const std::string& jpeg)
{
    if (jpeg.size() < 2 || jpeg.compare(0, 2, "\xFF\xD8") != 0) {
        return std::nullopt;
    }
    std::vector<JpegSegment> segments;
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<std::uint8_t>(jpeg[at]) == 0xFF) {
        JpegSegment segment;
        segment.marker = static_cast<std::uint8_t>(jpeg[at + 1]);
        const std::size_t length =
            static_cast<std::uint8_t>(jpeg[at + 2]) << 8 | static_cast<std::uint8_t>(jpeg[at + 3]);
        if (length < 2 || at + 2 + length > jpeg.size()) {
            return std::nullopt;
        }
        segment.payload = jpeg.substr(at + 4, length - 2);
        segments.push_back(segment);
        if (segment.marker == 0xDA) {
            return segments;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<DecodedJpeg> decodeJpeg(const std::string& jpeg)
{
    DecodeJob job {};
    job.info.err = jpeg_std_error(&job.failure.manager);
    job.failure.manager.error_exit = leaveJpeg;
    job.failure.manager.output_message = ignoreMessage;
    const bool decoded = decompress(job, jpeg);
    jpeg_destroy_decompress(&job.info);
    if (!decoded) {
        return std::nullopt;
    }
    return job.picture;
}

} // namespace lumidex
