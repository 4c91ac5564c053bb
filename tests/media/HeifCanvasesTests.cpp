// Tests of the canvas check that runs before libheif sees a file, on hand-made item boxes: the
// sizes grids and overlays declare in both field widths, their data in idat or in the file, and
// boxes, entries and offsets that reach past where they may.
#include "media/HeifCanvases.h"
#include "platform/ResultCodes.h"

#include <gtest/gtest.h>

namespace lumidex {
namespace {

using namespace std::string_literals;

std::string bigEndian(std::uint64_t value, int length)
{
    std::string bytes;
    for (int shift = 8 * (length - 1); shift >= 0; shift -= 8) {
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
    return bytes;
}

std::string box(const std::string& type, const std::string& payload)
{
    return bigEndian(8 + payload.size(), 4) + type + payload;
}

std::string fullBox(const std::string& type, int version, const std::string& payload)
{
    return box(type, static_cast<char>(version) + "\0\0\0"s + payload);
}

std::string infe(std::uint16_t id, const std::string& type)
{
    return fullBox("infe", 2, bigEndian(id, 2) + "\0\0"s + type + "\0"s);
}

// Grid data: version, flags, rows - 1, columns - 1, then the canvas in 16 or 32-bit fields.
std::string gridData(std::uint32_t width, std::uint32_t height, bool wide = false)
{
    const int length = wide ? 4 : 2;
    return "\0"s + static_cast<char>(wide ? 1 : 0) + "\0\0"s + bigEndian(width, length) +
        bigEndian(height, length);
}

// Overlay data: version, flags, a fill colour of four 16-bit values, then the canvas.
std::string overlayData(std::uint32_t width, std::uint32_t height)
{
    return "\0\x01"s + std::string(8, '\xFF') + bigEndian(width, 4) + bigEndian(height, 4);
}

// An iloc (version 1, 4-byte offsets and lengths, no base) with one extent per item.
struct Location
{
    std::uint16_t id;
    int method; // 0: offset in the file, 1: offset in idat
    std::uint32_t offset;
    std::uint32_t length;
};

std::string iloc(const std::vector<Location>& locations, std::uint16_t declaredCount = 0)
{
    std::string payload = "\x44\x00"s + bigEndian(declaredCount ? declaredCount : locations.size(), 2);
    for (const Location& location : locations) {
        payload += bigEndian(location.id, 2) + bigEndian(location.method, 2) + "\0\0"s + bigEndian(1, 2) +
            bigEndian(location.offset, 4) + bigEndian(location.length, 4);
    }
    return fullBox("iloc", 1, payload);
}

// A file whose item 1 is a `type` item with `data` in idat.
std::string fileWithItem(const std::string& type, const std::string& data)
{
    const std::string meta =
        fullBox("meta", 0,
                fullBox("iinf", 0, bigEndian(1, 2) + infe(1, type)) +
                    iloc({{1, 1, 0, static_cast<std::uint32_t>(data.size())}}) + box("idat", data));
    return box("ftyp", "heic\0\0\0\0mif1heic"s) + meta;
}

TEST(HeifCanvases, CanvasesAreMeasuredWhereverTheirDataIs)
{
    using result::PictureTooLarge;
    const std::string gridInFileData = gridData(20000, 20000);
    const std::string head = box("ftyp", "heic\0\0\0\0mif1heic"s);
    // The grid's data in an mdat after meta; its offset is counted from the start of the file.
    const auto gridInFile = [&](std::uint32_t offsetShift) {
        const std::string metaWithout =
            fullBox("meta", 0, fullBox("iinf", 0, bigEndian(1, 2) + infe(1, "grid")) + iloc({{1, 0, 0, 12}}));
        const std::uint32_t dataAt = static_cast<std::uint32_t>(head.size() + metaWithout.size() + 8);
        return head +
            fullBox("meta", 0,
                    fullBox("iinf", 0, bigEndian(1, 2) + infe(1, "grid")) +
                        iloc({{1, 0, dataAt + offsetShift, 12}})) +
            box("mdat", gridInFileData);
    };
    const struct
    {
        const char* name;
        std::string file;
        std::int32_t code;
    } cases[] = {
        {"a 12-megapixel grid", fileWithItem("grid", gridData(4032, 3024)), 0},
        {"a grid of 20000 x 20000", fileWithItem("grid", gridData(20000, 20000)), PictureTooLarge},
        {"a grid in 32-bit fields", fileWithItem("grid", gridData(100000, 100000, true)), PictureTooLarge},
        {"a long panorama grid", fileWithItem("grid", gridData(60000, 3000, true)), 0},
        {"an overlay canvas too large", fileWithItem("iovl", overlayData(40000, 40000)), PictureTooLarge},
        {"a coded item is no canvas", fileWithItem("hvc1", gridData(60000, 60000)), 0},
        {"grid data too short to declare a canvas", fileWithItem("grid", "\0\0\0\0\x4E"s), 0},
        {"a grid in the file after meta", gridInFile(0), PictureTooLarge},
        {"a grid whose data lies past the end", gridInFile(1000), 0},
        {"no meta box", box("ftyp", "heic\0\0\0\0"s) + box("mdat", gridData(60000, 60000)), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(media::checkDerivedCanvases(c.file), c.code) << c.name;
    }
}

TEST(HeifCanvases, BoxesAndEntriesThatDoNotFitAreRefused)
{
    using result::PictureTooLarge;
    using result::PictureUnreadable;
    const std::string head = box("ftyp", "heic\0\0\0\0mif1heic"s);
    const std::string good = fileWithItem("grid", gridData(64, 48));
    std::string grids;
    for (std::uint16_t id = 1; id <= 1100; ++id) {
        grids += infe(id, "grid");
    }
    const struct
    {
        const char* name;
        std::string file;
        std::int32_t code;
    } cases[] = {
        {"a top-level box longer than the file", head + bigEndian(4096, 4) + "meta", PictureUnreadable},
        {"a box shorter than its header", head + bigEndian(4, 4) + "meta", PictureUnreadable},
        {"a 64-bit box length past the end", head + bigEndian(1, 4) + "meta" + bigEndian(1ull << 40, 8),
         PictureUnreadable},
        {"meta cut short", good.substr(0, good.size() - 3), PictureUnreadable},
        {"an item entry cut inside its id",
         head +
             fullBox("meta", 0, fullBox("iinf", 0, bigEndian(1, 2) + fullBox("infe", 2, "\0"s)) + iloc({})),
         PictureUnreadable},
        {"iloc entries past its box",
         head +
             fullBox("meta", 0,
                     fullBox("iinf", 0, bigEndian(1, 2) + infe(1, "grid")) + iloc({{1, 1, 0, 12}}, 3) +
                         box("idat", gridData(64, 48))),
         PictureUnreadable},
        {"more derived items than any picture has",
         head + fullBox("meta", 0, fullBox("iinf", 0, bigEndian(1100, 2) + grids) + iloc({})),
         PictureTooLarge},
        {"more located items than any picture has",
         head +
             fullBox("meta", 0,
                     fullBox("iinf", 0, bigEndian(1, 2) + infe(1, "grid")) +
                         fullBox("iloc", 2, "\x44\x00"s + bigEndian(70000, 4))),
         PictureTooLarge},
        {"an iloc of an unknown version",
         head +
             fullBox("meta", 0,
                     fullBox("iinf", 0, bigEndian(1, 2) + infe(1, "grid")) +
                         fullBox("iloc", 3, "\x44\x00\0\0"s)),
         PictureUnreadable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(media::checkDerivedCanvases(c.file), c.code) << c.name;
    }
}

} // namespace
} // namespace lumidex
