// Tests of HEIF files from an untrusted backup: damaged, hostile or not HEIF at all, each gives a
// result code from every entry point (never a crash, a hang or a picture-sized allocation), and
// files are opened as a backup's files are: not through a symbolic link, not read when too long.
#include "media/HeifPicture.h"
#include "platform/ResultCodes.h"
#include "tests/fixtures/HeifBoxes.h"
#include "tests/fixtures/RealMedia.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/resource.h>

namespace lumidex {
namespace {

using namespace fixtures;

struct Outcomes
{
    std::int32_t primary = 0;
    std::int32_t thumbnail = 0;
    std::int32_t size = 0;
    std::int32_t jpeg = 0;
};

// Runs every entry point on `path`, checking that each leaves its output empty on failure.
Outcomes outcomesFor(const std::string& path)
{
    Outcomes outcomes;
    media::Picture picture;
    outcomes.primary = media::decodeHeif(path, media::PicturePart::Primary, picture);
    if (outcomes.primary != 0) {
        EXPECT_TRUE(picture.rgba.empty() && picture.width == 0 && picture.height == 0);
    }
    outcomes.thumbnail = media::decodeHeif(path, media::PicturePart::Thumbnail, picture);
    if (outcomes.thumbnail != 0) {
        EXPECT_TRUE(picture.rgba.empty() && picture.width == 0 && picture.height == 0);
    }
    int width = -1;
    int height = -1;
    outcomes.size = media::heifSize(path, width, height);
    if (outcomes.size != 0) {
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
    }
    std::string jpeg = "left over";
    outcomes.jpeg = media::heifToJpeg(path, jpeg);
    if (outcomes.jpeg != 0) {
        EXPECT_TRUE(jpeg.empty());
    }
    return outcomes;
}

// The most memory the process has held at once so far.
std::uint64_t peakResidentBytes()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

std::string noise(std::size_t length)
{
    std::string bytes;
    std::uint32_t value = 0x2545F491u;
    for (std::size_t index = 0; index < length; ++index) {
        value ^= value << 13;
        value ^= value >> 17;
        value ^= value << 5;
        bytes += static_cast<char>(value & 0xFF);
    }
    return bytes;
}

std::string cutAtTheEnd(std::string file, std::size_t bytes)
{
    file.resize(file.size() - bytes);
    return file;
}

std::string withGridSize(std::uint32_t width, std::uint32_t height)
{
    std::string file = makeHeic();
    setHeifPrimaryGridSize(file, width, height);
    return file;
}

TEST(UntrustedHeif, DamagedAndForeignFilesGiveResultCodes)
{
    using result::PictureTooLarge;
    using result::PictureUnreadable;
    const struct
    {
        const char* name;
        std::string file;
        std::int32_t decode; // primary, thumbnail and JPEG alike
        std::int32_t size;
    } cases[] = {
        {"cut in half", heicCutShort(), PictureUnreadable, PictureUnreadable},
        {"cut inside the coded picture", cutAtTheEnd(makeHeic(), 40), PictureUnreadable, PictureUnreadable},
        {"declaring 100000 x 100000", heicDeclaringSize(100000, 100000), PictureTooLarge, PictureTooLarge},
        // Each side within libheif's own limit, the area beyond the program's.
        {"declaring 15000 x 15000", heicDeclaringSize(15000, 15000), PictureTooLarge, PictureTooLarge},
        // A small ispe in front of a grid whose canvas libheif would allocate whole.
        {"a grid canvas of 20000 x 20000", withGridSize(20000, 20000), PictureTooLarge, PictureTooLarge},
        {"a grid referring to itself", heicWithReferenceCycle(), PictureUnreadable, 0},
        {"a JPEG", makeJpeg(), PictureUnreadable, PictureUnreadable},
        {"random bytes", noise(4096), PictureUnreadable, PictureUnreadable},
        {"an empty file", "", PictureUnreadable, PictureUnreadable},
        {"an ftyp box and nothing else", makeHeic().substr(0, 24), PictureUnreadable, PictureUnreadable},
    };
    TempFolder folder;
    const std::uint64_t peakBefore = peakResidentBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "untrusted.heic";
        writeFile(path, c.file);
        const Outcomes outcomes = outcomesFor(path);
        EXPECT_EQ(outcomes.primary, c.decode);
        EXPECT_EQ(outcomes.thumbnail, c.decode);
        EXPECT_EQ(outcomes.jpeg, c.decode);
        EXPECT_EQ(outcomes.size, c.size);
    }
    // The pixels of the largest declared picture would take gigabytes; refusing it takes next to
    // nothing.
    EXPECT_LT(peakResidentBytes() - peakBefore, std::uint64_t {256} << 20);
}

TEST(UntrustedHeif, FilesThatCannotBeOpenedGiveTheSystemsCode)
{
    TempFolder folder;
    const std::string picture = folder / "picture.heic";
    writeFile(picture, makeHeic());
    const std::string link = folder / "link.heic";
    std::filesystem::create_symlink(picture, link);
    const std::string subfolder = folder / "folder.heic";
    std::filesystem::create_directory(subfolder);
    const struct
    {
        const char* name;
        std::string path;
        std::int32_t code;
    } cases[] = {
        {"a missing file", folder / "missing.heic", ENOENT},
        {"a symbolic link to a good picture", link, ELOOP},
        {"a folder", subfolder, EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcomes outcomes = outcomesFor(c.path);
        EXPECT_EQ(outcomes.primary, c.code);
        EXPECT_EQ(outcomes.thumbnail, c.code);
        EXPECT_EQ(outcomes.size, c.code);
        EXPECT_EQ(outcomes.jpeg, c.code);
    }
}

TEST(UntrustedHeif, AFileAboveTheLimitIsNotRead)
{
    TempFolder folder;
    const std::string path = folder / "huge.heic";
    writeFile(path, makeHeic());
    // Sparse: the length is there without the disk space. Read, it would decode as the picture it
    // starts with.
    std::filesystem::resize_file(path, media::largestHeifFileBytes + 1);
    const Outcomes outcomes = outcomesFor(path);
    EXPECT_EQ(outcomes.primary, result::PictureTooLarge);
    EXPECT_EQ(outcomes.size, result::PictureTooLarge);
    EXPECT_EQ(outcomes.jpeg, result::PictureTooLarge);
}

} // namespace
} // namespace lumidex
