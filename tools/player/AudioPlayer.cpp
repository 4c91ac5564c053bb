// Player1: plays a sound of the preview in a small window of its own, titled with the file's name.
//
//   Player1 FILE
//
// The preview hands the path over as one parameter string without quotes, so the words of a path
// with blanks may arrive as several arguments: they are joined again. See Playback.h for the
// output and exit status.
#include "tools/player/Playback.h"

#include <string>

namespace {

// Wide enough for the controls and a title, not more: there is nothing to see but the position.
constexpr const char* audioWindowGeometry = "420x120";

} // namespace

int main(int argumentCount, char** arguments)
{
    using namespace lumidex::player;
    if (argumentCount < 2) {
        printNote("Player1", "usage: Player1 FILE");
        printError("no file to play");
        return exitUsage;
    }
    PlaybackRequest request;
    request.file = arguments[1];
    for (int index = 2; index < argumentCount; ++index) {
        request.file += std::string(" ") + arguments[index];
    }
    request.wantsWindow = true;
    request.options.emplace_back("geometry", audioWindowGeometry);
    // A sound has no picture: the controls with the position stay on view all the time.
    request.options.emplace_back("script-opts", "osc-visibility=always");
    return play(request);
}
