// Tests of the JPEG saved beside a HEIF original: it decodes to the upright picture, its Exif
// block is the original's byte for byte but for Orientation (now 1) and comes right after the
// start of the image, and an Exif block that does not fit one APP1 segment is left out.
#include "media/HeifPicture.h"
#include "tests/fixtures/RealMedia.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/media/JpegReading.h"

#include <gtest/gtest.h>

namespace lumidex {
namespace {

using namespace fixtures;

const std::string exifPrefix("Exif\0\0", 6);

// The payload of the first APP1 segment holding Exif; nothing when there is none.
std::optional<std::string> exifSegmentOf(const std::vector<JpegSegment>& segments)
{
    for (const JpegSegment& segment : segments) {
        if (segment.marker == 0xE1 && segment.payload.compare(0, exifPrefix.size(), exifPrefix) == 0) {
            return segment.payload;
        }
    }
    return std::nullopt;
}

// Width and height as the baseline frame header (SOF0) gives them.
std::pair<int, int> frameSizeOf(const std::vector<JpegSegment>& segments)
{
    for (const JpegSegment& segment : segments) {
        if (segment.marker == 0xC0 && segment.payload.size() >= 5) {
            const auto byte = [&](std::size_t index) {
                return static_cast<std::uint8_t>(segment.payload[index]);
            };
            return {byte(3) << 8 | byte(4), byte(1) << 8 | byte(2)};
        }
    }
    return {0, 0};
}

// Whether the middle of the upper-right quarter is the pattern's red and the other quarters not.
bool redOnlyUpperRight(const DecodedJpeg& picture)
{
    const auto red = [&](int x, int y) {
        const std::size_t at =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + x) * 3;
        return picture.rgb.at(at) > 160 && picture.rgb.at(at + 2) < 80;
    };
    const int left = picture.width / 4;
    const int right = picture.width * 3 / 4;
    const int upper = picture.height / 4;
    const int lower = picture.height * 3 / 4;
    return red(right, upper) && !red(left, upper) && !red(left, lower) && !red(right, lower);
}

// As a phone held upright stores its photo: the pixels lying on their side with an irot that
// turns them 90 degrees clockwise, and Exif Orientation 6 saying the same.
PictureOptions uprightPhoneShot()
{
    PictureOptions options;
    options.withExif = true;
    options.withThumbnail = true;
    options.exif.orientation = 6;
    options.rotation = 270;
    return options;
}

TEST(HeifToJpeg, SavesTheUprightPictureWithItsExifTurnedUpright)
{
    ExifFields upright = uprightPhoneShot().exif;
    upright.orientation = 1;
    const std::string expectedExif = exifPrefix + exifBlock(upright);
    const struct
    {
        const char* name;
        std::string file;
    } cases[] = {
        {"HEIC", makeHeic(uprightPhoneShot())},
        {"AVIF", makeAvif(uprightPhoneShot())},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "photo.heic";
        writeFile(path, c.file);
        std::string jpeg;
        ASSERT_EQ(media::heifToJpeg(path, jpeg), 0);

        const std::optional<std::vector<JpegSegment>> segments = jpegSegments(jpeg);
        ASSERT_TRUE(segments);
        ASSERT_FALSE(segments->empty());
        EXPECT_EQ(segments->front().marker, 0xE1) << "Exif right after the start of the image";
        const std::optional<std::string> exif = exifSegmentOf(*segments);
        ASSERT_TRUE(exif);
        EXPECT_EQ(*exif, expectedExif);
        EXPECT_NE(exif->find("2024:05:17 14:03:21"), std::string::npos);
        EXPECT_EQ(frameSizeOf(*segments), std::make_pair(48, 64));

        const std::optional<DecodedJpeg> decoded = decodeJpeg(jpeg);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, 48);
        EXPECT_EQ(decoded->height, 64);
        EXPECT_TRUE(redOnlyUpperRight(*decoded));
    }
}

TEST(HeifToJpeg, APictureWithoutExifGivesAJfifJpeg)
{
    TempFolder folder;
    const std::string path = folder / "plain.heic";
    writeFile(path, makeHeic());
    std::string jpeg;
    ASSERT_EQ(media::heifToJpeg(path, jpeg), 0);
    const std::optional<std::vector<JpegSegment>> segments = jpegSegments(jpeg);
    ASSERT_TRUE(segments);
    EXPECT_FALSE(exifSegmentOf(*segments));
    ASSERT_FALSE(segments->empty());
    EXPECT_EQ(segments->front().marker, 0xE0);
    EXPECT_EQ(segments->front().payload.compare(0, 5, std::string("JFIF\0", 5)), 0);
    const std::optional<DecodedJpeg> decoded = decodeJpeg(jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 64);
    EXPECT_EQ(decoded->height, 48);
}

TEST(HeifToJpeg, KeepsExifUpToWhatOneSegmentHolds)
{
    // A long DateTimeOriginal grows the block two bytes at a time (values sit at even offsets):
    // find the longest block that still fits one APP1 segment, and the next one up.
    constexpr std::size_t largestPayload = 65533;
    std::size_t dateLength = 65000;
    while (exifPrefix.size() + exifBlock({1, std::string(dateLength + 1, '7')}).size() <= largestPayload) {
        ++dateLength;
    }
    const std::size_t fitting = exifPrefix.size() + exifBlock({1, std::string(dateLength, '7')}).size();
    ASSERT_LE(fitting, largestPayload);
    ASSERT_GE(fitting, largestPayload - 1);

    const struct
    {
        const char* name;
        std::size_t dateLength;
        bool kept;
    } cases[] = {
        {"the longest block that fits", dateLength, true},
        {"a block too long for one segment", dateLength + 1, false},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PictureOptions options;
        options.withExif = true;
        options.exif.dateTimeOriginal = std::string(c.dateLength, '7');
        const std::string path = folder / "long-exif.heic";
        writeFile(path, makeHeic(options));
        std::string jpeg;
        ASSERT_EQ(media::heifToJpeg(path, jpeg), 0);
        const std::optional<std::vector<JpegSegment>> segments = jpegSegments(jpeg);
        ASSERT_TRUE(segments);
        const std::optional<std::string> exif = exifSegmentOf(*segments);
        EXPECT_EQ(exif.has_value(), c.kept);
        if (exif) {
            EXPECT_EQ(*exif, exifPrefix + exifBlock(options.exif));
        }
        EXPECT_TRUE(decodeJpeg(jpeg));
    }
}

} // namespace
} // namespace lumidex
