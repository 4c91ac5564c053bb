// Tests that each real-media maker of the fixtures writes its format's signature, so that a
// failure further on points at the maker when it is the maker that broke.
#include "tests/fixtures/RealMedia.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumidex {
namespace {

using namespace fixtures;
using namespace std::string_literals;

PictureOptions withExif()
{
    PictureOptions options;
    options.withExif = true;
    return options;
}

TEST(RealMedia, EveryMakerWritesItsSignature)
{
    const struct
    {
        const char* name;
        std::function<std::string()> make;
        std::size_t at;
        std::string signature;
        bool needsFfmpeg;
    } cases[] = {
        {"JPEG", [] { return makeJpeg(); }, 0, "\xFF\xD8\xFF\xE0\0\x10JFIF\0"s, false},
        {"JPEG with Exif", [] { return makeJpeg(withExif()); }, 0, "\xFF\xD8\xFF\xE1"s, false},
        {"JPEG with Exif, its header", [] { return makeJpeg(withExif()); }, 6, "Exif\0\0MM\0*"s, false},
        {"HEIC", [] { return makeHeic(); }, 4, "ftypheic", false},
        {"AVIF", [] { return makeAvif(); }, 4, "ftypavif", false},
        {"HEIC cut short", [] { return heicCutShort(); }, 4, "ftypheic", false},
        {"AMR voicemail", [] { return makeAmrVoicemail(); }, 0, "#!AMR\n\x3C", false},
        {"PNG", [] { return makePng(); }, 0, "\x89PNG\r\n\x1A\n"s, true},
        {"WebP", [] { return makeWebp(); }, 8, "WEBPVP8", true},
        {"TIFF", [] { return makeTiff(); }, 0, "II*\0"s, true},
        {"QuickTime movie", [] { return makeQuickTimeMovie(); }, 4, "ftypqt  ", true},
        {"MP4 movie", [] { return makeMp4Movie(); }, 4, "ftypisom", true},
        {"voice message", [] { return makeCafVoiceMessage(); }, 0, "caff", true},
        {"voice note", [] { return makeOpusVoiceNote(); }, 28, "OpusHead", true},
        {"M4A sound", [] { return makeM4aSound(); }, 4, "ftypM4A ", true},
        {"AAC in ADTS frames", [] { return makeAacAdts(); }, 0, "\xFF\xF1"s, true},
        {"FLAC", [] { return makeFlacSound(); }, 0, "fLaC", true},
    };
    const bool ffmpeg = haveFfmpeg();
    for (const auto& c : cases) {
        if (c.needsFfmpeg && !ffmpeg) {
            continue;
        }
        const std::string bytes = c.make();
        EXPECT_EQ(bytes.substr(c.at, c.signature.size()), c.signature) << c.name;
    }
    EXPECT_EQ(makeAmrVoicemail(3).size(), 6u + 3 * 32) << "one header byte and 31 bytes a frame";
    if (!ffmpeg) {
        GTEST_SKIP() << "ffmpeg makes the movies, the sounds and the PNG, WebP and TIFF pictures";
    }
}

} // namespace
} // namespace lumidex
