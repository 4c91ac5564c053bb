// The video player's command line. The preview starts it with the options of a Windows player
// ("-aspect 16:9 -vo direct3d -lavdopts threads=4 -geometry 845:260 -x 326 -y 189 FILE"); they
// are read here into settings of this platform. Options that mean nothing here are named in a
// note and skipped, never a reason to refuse the file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumidex::player {

struct WindowPoint
{
    int first = 0;
    int second = 0;
};

struct VideoPlayerOptions
{
    std::string file;                    // the last argument, always
    std::string aspect;                  // forced display aspect ("16:9", "1.78"); empty: the file's own
    int decoderThreads = 0;              // 0: the library's choice
    std::optional<WindowPoint> position; // left, top of the window
    std::optional<int> width;
    std::optional<int> height;
    // "-frames N" (with "-control"): the pictures go into the shared frame buffer open as
    // descriptor N instead of a window (FrameOutput.h).
    std::optional<int> frameDescriptor;
    bool controlled = false;        // "-control": see ControlChannel.h
    std::vector<std::string> notes; // one line per option or value that was skipped
};

// Reads `arguments` (without the program name). The last argument is the file and is never taken
// as an option's value; an unknown option takes the next argument as its value when that one
// does not start with "-" and is not the file. Returns no file when `arguments` is empty.
VideoPlayerOptions parseVideoPlayerArguments(const std::vector<std::string>& arguments);

// The window's place and size in the player library's geometry syntax ("326x189+845+260",
// "+845+260", "326x189"); empty when the command line gave neither.
std::string windowGeometry(const VideoPlayerOptions& options);

} // namespace lumidex::player
