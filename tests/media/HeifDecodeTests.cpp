// Tests of decoding real HEIC and AVIF pictures: the part asked for at its size, turned upright
// as the file's irot says (the red quarter of the test pattern shows which way up it came out),
// the declared size read without decoding, and decodes on several threads at once.
#include "media/HeifPicture.h"
#include "tests/fixtures/RealMedia.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace lumidex {
namespace {

using namespace fixtures;
using media::Picture;
using media::PicturePart;

enum class Quarter
{
    UpperLeft,
    UpperRight,
    LowerLeft,
    LowerRight
};

const char* nameOf(Quarter quarter)
{
    switch (quarter) {
    case Quarter::UpperLeft:
        return "upper left";
    case Quarter::UpperRight:
        return "upper right";
    case Quarter::LowerLeft:
        return "lower left";
    case Quarter::LowerRight:
        return "lower right";
    }
    return "";
}

// Whether the pixel in the middle of `quarter` is the pattern's red (the ground is dark blue).
bool redAt(const Picture& picture, Quarter quarter)
{
    const bool right = quarter == Quarter::UpperRight || quarter == Quarter::LowerRight;
    const bool lower = quarter == Quarter::LowerLeft || quarter == Quarter::LowerRight;
    const int x = right ? picture.width * 3 / 4 : picture.width / 4;
    const int y = lower ? picture.height * 3 / 4 : picture.height / 4;
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + x) * 4;
    return picture.rgba.at(at) > 160 && picture.rgba.at(at + 2) < 80;
}

// The one quarter that is red; nothing when none or several are.
std::optional<Quarter> redQuarter(const Picture& picture)
{
    std::optional<Quarter> found;
    for (const Quarter quarter :
         {Quarter::UpperLeft, Quarter::UpperRight, Quarter::LowerLeft, Quarter::LowerRight}) {
        if (redAt(picture, quarter)) {
            if (found) {
                return std::nullopt;
            }
            found = quarter;
        }
    }
    return found;
}

PictureOptions withThumbnail(PictureOptions options = {})
{
    options.withThumbnail = true;
    return options;
}

PictureOptions turned(int rotation)
{
    PictureOptions options = withThumbnail();
    options.rotation = rotation;
    return options;
}

TEST(HeifDecode, DecodesThePartAskedForAtItsSize)
{
    PictureOptions odd;
    odd.width = 130;
    odd.height = 70; // no multiple of the coding block: libheif stores a cropped grid
    const struct
    {
        const char* name;
        std::string file;
        PicturePart part;
        int width;
        int height;
    } cases[] = {
        {"HEIC primary", makeHeic(withThumbnail()), PicturePart::Primary, 64, 48},
        {"HEIC thumbnail", makeHeic(withThumbnail()), PicturePart::Thumbnail, 32, 24},
        {"HEIC without a thumbnail gives its primary", makeHeic(), PicturePart::Thumbnail, 64, 48},
        {"HEIC cropped from its grid", makeHeic(odd), PicturePart::Primary, 130, 70},
        {"AVIF primary", makeAvif(withThumbnail()), PicturePart::Primary, 64, 48},
        {"AVIF thumbnail", makeAvif(withThumbnail()), PicturePart::Thumbnail, 32, 24},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "picture.heic";
        writeFile(path, c.file);
        Picture picture;
        ASSERT_EQ(media::decodeHeif(path, c.part, picture), 0);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        ASSERT_EQ(picture.rgba.size(), static_cast<std::size_t>(c.width) * c.height * 4);
        EXPECT_EQ(redQuarter(picture), Quarter::UpperLeft);
        EXPECT_EQ(picture.rgba[3], 255) << "opaque";
    }
}

TEST(HeifDecode, TurnsRotatedPicturesUpright)
{
    // The pattern is 64 x 48 with red in its upper-left quarter; irot turns it anticlockwise.
    const struct
    {
        const char* name;
        std::string file;
        int width;
        int height;
        Quarter red;
    } cases[] = {
        {"HEIC turned 90 degrees", makeHeic(turned(90)), 48, 64, Quarter::LowerLeft},
        {"HEIC turned 180 degrees", makeHeic(turned(180)), 64, 48, Quarter::LowerRight},
        {"HEIC turned 270 degrees", makeHeic(turned(270)), 48, 64, Quarter::UpperRight},
        {"AVIF turned 90 degrees", makeAvif(turned(90)), 48, 64, Quarter::LowerLeft},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "turned.heic";
        writeFile(path, c.file);
        Picture primary;
        ASSERT_EQ(media::decodeHeif(path, PicturePart::Primary, primary), 0);
        EXPECT_EQ(primary.width, c.width);
        EXPECT_EQ(primary.height, c.height);
        const std::optional<Quarter> red = redQuarter(primary);
        EXPECT_EQ(red, c.red) << (red ? nameOf(*red) : "no single red quarter");

        Picture thumbnail;
        ASSERT_EQ(media::decodeHeif(path, PicturePart::Thumbnail, thumbnail), 0);
        EXPECT_EQ(thumbnail.width, c.width / 2);
        EXPECT_EQ(thumbnail.height, c.height / 2);
        EXPECT_EQ(redQuarter(thumbnail), c.red);

        int width = 0;
        int height = 0;
        ASSERT_EQ(media::heifSize(path, width, height), 0);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST(HeifDecode, SizeIsTheDeclaredOneWithoutDecoding)
{
    PictureOptions large;
    large.width = 640;
    large.height = 480;
    const struct
    {
        const char* name;
        std::string file;
        int width;
        int height;
    } cases[] = {
        {"HEIC", makeHeic(large), 640, 480},
        {"AVIF", makeAvif(), 64, 48},
        // A long side is no reason to refuse a picture whose pixels stay within the limit.
        {"panorama", heicDeclaringSize(30000, 2000), 30000, 2000},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "sized.heic";
        writeFile(path, c.file);
        int width = -1;
        int height = -1;
        ASSERT_EQ(media::heifSize(path, width, height), 0);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST(HeifDecode, DecodesOnSeveralThreadsAtOnce)
{
    TempFolder folder;
    const std::string path = folder / "shared.heic";
    writeFile(path, makeHeic(withThumbnail()));
    Picture expectedPrimary;
    Picture expectedThumbnail;
    ASSERT_EQ(media::decodeHeif(path, PicturePart::Primary, expectedPrimary), 0);
    ASSERT_EQ(media::decodeHeif(path, PicturePart::Thumbnail, expectedThumbnail), 0);

    constexpr int threadCount = 4;
    constexpr int decodesPerThread = 8;
    std::vector<int> mismatches(threadCount, 0);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < decodesPerThread; ++round) {
                const bool primary = (thread + round) % 2 == 0;
                Picture picture;
                const std::int32_t code =
                    media::decodeHeif(path, primary ? PicturePart::Primary : PicturePart::Thumbnail, picture);
                const Picture& expected = primary ? expectedPrimary : expectedThumbnail;
                if (code != 0 || picture.rgba != expected.rgba) {
                    ++mismatches[thread];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(threadCount, 0));
}

} // namespace
} // namespace lumidex
