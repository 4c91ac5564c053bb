// Fuzz target: HEIF pictures (HEIC, AVIF) decoded as the preview and recover decode them: the
// thumbnail, the declared size, the picture itself and its JPEG with the Exif block.
#include "media/HeifPicture.h"
#include "tools/fuzz/OutputChecks.h"
#include "tools/fuzz/ScratchFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumidex;
    const std::string path = fuzz::writeScratchFile("picture.heic", data, size);
    for (const media::PicturePart part : {media::PicturePart::Thumbnail, media::PicturePart::Primary}) {
        media::Picture picture;
        if (media::decodeHeif(path, part, picture) == 0) {
            const auto pixels =
                static_cast<std::uint64_t>(picture.width) * static_cast<std::uint64_t>(picture.height);
            fuzz::expect(pixels > 0 && pixels <= media::largestPicturePixels,
                         "a decoded picture is within the limit");
            fuzz::expect(picture.rgba.size() == pixels * 4, "four bytes a pixel");
        } else {
            fuzz::expect(picture.rgba.empty(), "a failure leaves no pixels");
        }
    }
    int width = 0;
    int height = 0;
    media::heifSize(path, width, height);
    std::string jpeg;
    if (media::heifToJpeg(path, jpeg) == 0) {
        fuzz::expect(jpeg.size() > 4 && jpeg.compare(0, 3, "\xFF\xD8\xFF") == 0, "a JPEG starts as one");
    }
    return 0;
}
