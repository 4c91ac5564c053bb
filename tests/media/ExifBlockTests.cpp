// Tests of the Exif handling behind heifToJpeg on blocks no encoder writes: both byte orders,
// the prefixes HEIF writers put before the TIFF header, and offsets and counts that reach past
// the block, which must leave it out rather than read or write outside it.
#include "media/ExifBlock.h"
#include "tests/fixtures/RealMedia.h"

#include <gtest/gtest.h>

namespace lumidex {
namespace {

using namespace std::string_literals;

// A little-endian TIFF whose first directory holds one entry, and its IFD0 offset and entry
// count as given.
std::string littleEndianTiff(std::uint16_t tag, std::uint16_t type, std::uint16_t value,
                             std::uint32_t directoryAt = 8, std::uint16_t entries = 1)
{
    std::string tiff = "II*\0"s;
    for (int shift = 0; shift < 32; shift += 8) {
        tiff += static_cast<char>((directoryAt >> shift) & 0xFF);
    }
    tiff += static_cast<char>(entries & 0xFF);
    tiff += static_cast<char>(entries >> 8);
    tiff += static_cast<char>(tag & 0xFF);
    tiff += static_cast<char>(tag >> 8);
    tiff += static_cast<char>(type);
    tiff += "\0\x01\0\0\0"s;
    tiff += static_cast<char>(value & 0xFF);
    tiff += static_cast<char>(value >> 8);
    tiff += "\0\0"s;
    tiff += "\0\0\0\0"s; // no next directory
    return tiff;
}

std::string turnedBlock()
{
    return fixtures::exifBlock({6, "2023:01:02 03:04:05"});
}

std::string uprightBlock()
{
    return fixtures::exifBlock({1, "2023:01:02 03:04:05"});
}

TEST(ExifBlock, OrientationBecomesUprightAndNothingElseChanges)
{
    const struct
    {
        const char* name;
        std::string tiff;
        std::string expected;
    } cases[] = {
        {"big-endian, as phones write it", turnedBlock(), uprightBlock()},
        {"little-endian", littleEndianTiff(0x0112, 3, 8), littleEndianTiff(0x0112, 3, 1)},
        {"no Orientation tag", littleEndianTiff(0x010F, 3, 8), littleEndianTiff(0x010F, 3, 8)},
        {"Orientation that is no SHORT", littleEndianTiff(0x0112, 4, 8), littleEndianTiff(0x0112, 4, 8)},
        {"an empty first directory", littleEndianTiff(0x0112, 3, 8, 8, 0),
         littleEndianTiff(0x0112, 3, 8, 8, 0)},
    };
    for (const auto& c : cases) {
        std::string tiff = c.tiff;
        EXPECT_TRUE(media::setOrientationUpright(tiff)) << c.name;
        EXPECT_EQ(tiff, c.expected) << c.name;
    }
}

TEST(ExifBlock, BlocksThatAreNoTiffStructureAreRefusedUntouched)
{
    const std::string good = littleEndianTiff(0x0112, 3, 6);
    const struct
    {
        const char* name;
        std::string tiff;
    } cases[] = {
        {"a wrong byte-order mark", "IM*\0"s + good.substr(4)},
        {"a wrong magic number", "MM\0+"s + good.substr(4)},
        {"shorter than a header", good.substr(0, 7)},
        {"the directory inside the header", littleEndianTiff(0x0112, 3, 6, 4)},
        {"the directory past the end", littleEndianTiff(0x0112, 3, 6, 0xFFFFFFF0u)},
        {"the directory's count in the last byte",
         littleEndianTiff(0x0112, 3, 6, static_cast<std::uint32_t>(good.size() - 1))},
        {"more entries than bytes", littleEndianTiff(0x0112, 3, 6, 8, 0xFFFF)},
        {"one entry too many", littleEndianTiff(0x0112, 3, 6, 8, 2)},
    };
    for (const auto& c : cases) {
        std::string tiff = c.tiff;
        EXPECT_FALSE(media::setOrientationUpright(tiff)) << c.name;
        EXPECT_EQ(tiff, c.tiff) << c.name;
    }
}

TEST(ExifBlock, TheTiffStructureIsFoundInsideTheHeifItem)
{
    const std::string tiff = turnedBlock();
    const struct
    {
        const char* name;
        std::string item;
        std::optional<std::string> found;
    } cases[] = {
        {"right after the offset", "\0\0\0\0"s + tiff, tiff},
        {"after an Exif prefix the offset skips", "\0\0\0\x06"s + "Exif\0\0"s + tiff, tiff},
        {"after an Exif prefix the offset leaves", "\0\0\0\0"s + "Exif\0\0"s + tiff, tiff},
        {"an offset past the end", "\0\0\x10\0"s + tiff, std::nullopt},
        {"the largest offset", "\xFF\xFF\xFF\xFF"s + tiff, std::nullopt},
        {"no TIFF header where the offset points", "\0\0\0\x02"s + tiff, std::nullopt},
        {"shorter than the offset", "\0\0\0"s, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<std::string_view> found = media::tiffOfHeifExif(c.item);
        EXPECT_EQ(found ? std::optional<std::string>(std::string(*found)) : std::nullopt, c.found) << c.name;
    }
}

TEST(ExifBlock, ThePayloadIsExifAndTheUprightStructure)
{
    EXPECT_EQ(media::uprightExifPayload("\0\0\0\0"s + turnedBlock()), "Exif\0\0"s + uprightBlock());
    EXPECT_FALSE(media::uprightExifPayload("\0\0\0\0"s + littleEndianTiff(0x0112, 3, 6, 8, 0xFFFF)));
}

} // namespace
} // namespace lumidex
