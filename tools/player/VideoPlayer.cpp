// Player: plays a video of the preview in a window of its own.
//
//   Player [-aspect 16:9] [-vo NAME] [-lavdopts threads=N] [-geometry X:Y] [-x WIDTH] [-y HEIGHT]
//          [-control [-frames DESCRIPTOR]] FILE
//
// Takes the options of the Windows player and maps them to this platform; others are named on
// standard error and skipped. The preview pane drives it with "-control" and shows its pictures
// from the frame buffer "-frames" hands over (FrameOutput.h). See Playback.h for its output and
// exit status.
#include "tools/player/Playback.h"
#include "tools/player/PlayerOptions.h"

#include <string>
#include <vector>

int main(int argumentCount, char** arguments)
{
    using namespace lumidex::player;
    const VideoPlayerOptions options =
        parseVideoPlayerArguments(std::vector<std::string>(arguments + 1, arguments + argumentCount));
    for (const std::string& note : options.notes) {
        printNote("Player", note);
    }
    if (options.file.empty()) {
        printNote("Player",
                  "usage: Player [-aspect W:H] [-lavdopts threads=N] [-geometry X:Y] [-x W] [-y H] "
                  "[-control [-frames DESCRIPTOR]] FILE");
        printError("no file to play");
        return exitUsage;
    }
    PlaybackRequest request;
    request.file = options.file;
    if (!options.aspect.empty()) {
        request.options.emplace_back("video-aspect-override", options.aspect);
    }
    if (options.decoderThreads > 0) {
        request.options.emplace_back("vd-lavc-threads", std::to_string(options.decoderThreads));
    }
    request.controlled = options.controlled;
    if (options.controlled && options.frameDescriptor) {
        request.frameDescriptor = *options.frameDescriptor;
    } else if (const std::string geometry = windowGeometry(options); !geometry.empty()) {
        request.options.emplace_back("geometry", geometry);
    }
    return play(request);
}
