// Tests of recognising a HEIF picture by its first bytes: the ftyp brands that make one, within
// the box and the bytes given and nowhere else.
#include "media/HeifPicture.h"
#include "tests/fixtures/RealMedia.h"

#include <gtest/gtest.h>

namespace lumidex {
namespace {

// An ftyp box of `major` and `compatible` brands; `declaredLength` replaces its true length.
std::string ftyp(const std::string& major, const std::vector<std::string>& compatible,
                 int declaredLength = -1)
{
    std::string body = major + std::string("\0\0\0\0", 4);
    for (const std::string& brand : compatible) {
        body += brand;
    }
    const std::size_t length =
        declaredLength >= 0 ? static_cast<std::size_t>(declaredLength) : body.size() + 8;
    std::string box;
    for (int shift = 24; shift >= 0; shift -= 8) {
        box += static_cast<char>((length >> shift) & 0xFF);
    }
    return box + "ftyp" + body;
}

TEST(HeifHeader, TheBrandsOfHeifPictures)
{
    for (const char* brand : {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs", "mif1", "mif2",
                              "msf1", "avif", "avis"}) {
        EXPECT_TRUE(media::isHeifHeader(ftyp(brand, {}))) << brand << " as the major brand";
        EXPECT_TRUE(media::isHeifHeader(ftyp("mp42", {"isom", brand}))) << brand << " as a compatible brand";
    }
}

TEST(HeifHeader, OtherFilesAndBrandsOutOfReach)
{
    const std::string heic = ftyp("heic", {"mif1", "heic"});
    const struct
    {
        const char* name;
        std::string header;
        bool heif;
    } cases[] = {
        {"a real HEIC", fixtures::makeHeic().substr(0, 32), true},
        {"a real AVIF", fixtures::makeAvif().substr(0, 32), true},
        {"the first 12 bytes of a HEIC", heic.substr(0, 12), true},
        {"fewer than 12 bytes", heic.substr(0, 11), false},
        {"an MP4 movie", ftyp("isom", {"isom", "iso2", "avc1", "mp41"}), false},
        {"a QuickTime movie", ftyp("qt  ", {"qt  "}), false},
        {"an M4A sound", ftyp("M4A ", {"M4A ", "mp42", "isom"}), false},
        {"a brand past the end of the box", ftyp("mp42", {"isom"}) + "heic", false},
        {"a box that says it ends before a brand", ftyp("mp42", {"isom", "heic"}, 20), false},
        {"a brand cut off by the end of the header", ftyp("mp42", {"isom", "heic"}).substr(0, 23), false},
        {"an ftyp too short to be one", ftyp("heic", {}, 12), false},
        {"no ftyp box first", std::string("\0\0\0\x10moov", 8) + "heic\0\0\0\0", false},
        {"a JPEG", fixtures::makeJpeg().substr(0, 32), false},
        {"nothing", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(media::isHeifHeader(c.header), c.heif) << c.name;
    }
}

} // namespace
} // namespace lumidex
