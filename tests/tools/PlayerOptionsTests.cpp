// The video player's Windows command line read into this platform's settings.
#include "tools/player/PlayerOptions.h"

#include <gtest/gtest.h>

namespace lumidex::player {
namespace {

TEST(PlayerOptions, readsThePreviewsCommandLine)
{
    const VideoPlayerOptions options =
        parseVideoPlayerArguments({"-aspect", "16:9", "-vo", "direct3d", "-lavdopts", "threads=4",
                                   "-geometry", "845:260", "-x", "326", "-y", "189", "folder/tmp.avi"});
    EXPECT_EQ(options.file, "folder/tmp.avi");
    EXPECT_EQ(options.aspect, "16:9");
    EXPECT_EQ(options.decoderThreads, 4);
    ASSERT_TRUE(options.position);
    EXPECT_EQ(options.position->first, 845);
    EXPECT_EQ(options.position->second, 260);
    EXPECT_EQ(options.width, 326);
    EXPECT_EQ(options.height, 189);
    EXPECT_TRUE(options.notes.empty());
    EXPECT_EQ(windowGeometry(options), "326x189+845+260");
}

// The pane's command line: driven, with its frame buffer; a standard stream is never one.
TEST(PlayerOptions, readsThePanesFrameBufferAndRefusesAStandardStream)
{
    const VideoPlayerOptions driven =
        parseVideoPlayerArguments({"-frames", "7", "-control", "-lavdopts", "threads=4", "tmp.avi"});
    EXPECT_TRUE(driven.controlled);
    EXPECT_EQ(driven.frameDescriptor, 7);
    EXPECT_EQ(driven.file, "tmp.avi");
    EXPECT_TRUE(driven.notes.empty());
    for (const char* descriptor : {"0", "2", "-1", "x", "99999999"}) {
        const VideoPlayerOptions refused =
            parseVideoPlayerArguments({"-frames", descriptor, "-control", "tmp.avi"});
        EXPECT_FALSE(refused.frameDescriptor) << descriptor;
        EXPECT_EQ(refused.file, "tmp.avi") << descriptor;
        EXPECT_EQ(refused.notes.size(), 1U) << descriptor;
    }
}

struct SkipCase
{
    std::vector<std::string> arguments;
    std::string file;
    std::vector<std::string> notes;
};

class SkippedOptions : public ::testing::TestWithParam<SkipCase>
{ };

TEST_P(SkippedOptions, areNamedAndNeverTakeTheFile)
{
    const VideoPlayerOptions options = parseVideoPlayerArguments(GetParam().arguments);
    EXPECT_EQ(options.file, GetParam().file);
    EXPECT_EQ(options.notes, GetParam().notes);
    EXPECT_TRUE(options.aspect.empty());
    EXPECT_EQ(options.decoderThreads, 0);
    EXPECT_EQ(windowGeometry(options), "");
}

INSTANTIATE_TEST_SUITE_P(
    EachFault, SkippedOptions,
    ::testing::Values(SkipCase {{}, "", {}}, SkipCase {{"-x", "326"}, "326", {"ignoring -x without a value"}},
                      SkipCase {{"-aspect", "a.avi"}, "a.avi", {"ignoring -aspect without a value"}},
                      SkipCase {{"-fs", "a.avi"}, "a.avi", {"ignoring unknown option -fs"}},
                      SkipCase {{"-ao", "dsound", "-fs", "a.avi"},
                                "a.avi",
                                {"ignoring unknown option -ao \"dsound\"", "ignoring unknown option -fs"}},
                      SkipCase {{"-aspect", "16:0", "-aspect", "wide", "a.avi"},
                                "a.avi",
                                {"ignoring -aspect \"16:0\"", "ignoring -aspect \"wide\""}},
                      SkipCase {{"-lavdopts", "threads=0:threads=999:skiploopfilter=all", "a.avi"},
                                "a.avi",
                                {"ignoring decoder option \"threads=0\"",
                                 "ignoring decoder option \"threads=999\"",
                                 "ignoring decoder option \"skiploopfilter=all\""}},
                      SkipCase {{"-geometry", "845", "-geometry", "-1:5", "a.avi"},
                                "a.avi",
                                {"ignoring -geometry \"845\"", "ignoring -geometry \"-1:5\""}},
                      SkipCase {{"-x", "0", "-y", "99999999999", "a.avi"},
                                "a.avi",
                                {"ignoring -x \"0\"", "ignoring -y \"99999999999\""}}));

TEST(PlayerOptions, acceptsDecimalAspects)
{
    EXPECT_EQ(parseVideoPlayerArguments({"-aspect", "1.7778", "a.avi"}).aspect, "1.7778");
    EXPECT_EQ(parseVideoPlayerArguments({"-aspect", "4:3", "a.avi"}).aspect, "4:3");
    for (const char* refused : {"0.0", "0.00", "-1.5", "nan", "1e9", "1.5x"}) {
        EXPECT_EQ(parseVideoPlayerArguments({"-aspect", refused, "a.avi"}).aspect, "") << refused;
    }
}

TEST(PlayerOptions, geometryOfAPlaceOrASizeAlone)
{
    EXPECT_EQ(windowGeometry(parseVideoPlayerArguments({"-geometry", "0:0", "a.avi"})), "+0+0");
    EXPECT_EQ(windowGeometry(parseVideoPlayerArguments({"-x", "326", "a.avi"})), "326");
    EXPECT_EQ(windowGeometry(parseVideoPlayerArguments({"-y", "189", "a.avi"})), "x189");
}

} // namespace
} // namespace lumidex::player
