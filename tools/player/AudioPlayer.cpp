// Player1: plays a sound of the preview in a small window of its own, titled with the file's name.
//
//   Player1 [-control] FILE
//   Player1 -lengths
//
// The path may arrive as one parameter string without quotes, so the words of a path with blanks
// may come as several arguments: they are joined again. With "-control" it opens no window at all
// (the preview pane shows the controls, a cover picture is not shown) and is driven over its
// standard input. See Playback.h for the output and exit status. With "-lengths" it plays
// nothing and tells the length of each file named on its standard input (SoundLengths.h).
#include "tools/player/Playback.h"
#include "tools/player/SoundLengths.h"

#include <string>
#include <string_view>

namespace {

// Wide enough for the controls and a title, not more: there is nothing to see but the position.
constexpr const char* audioWindowGeometry = "420x120";

} // namespace

int main(int argumentCount, char** arguments)
{
    using namespace lumidex::player;
    if (argumentCount == 2 && std::string_view(arguments[1]) == "-lengths") {
        return printSoundLengths(stdin, stdout);
    }
    const bool controlled = argumentCount > 2 && std::string_view(arguments[1]) == "-control";
    const int firstWord = controlled ? 2 : 1;
    if (argumentCount <= firstWord) {
        printNote("Player1", "usage: Player1 [-control] FILE");
        printError("no file to play");
        return exitUsage;
    }
    PlaybackRequest request;
    request.file = arguments[firstWord];
    for (int index = firstWord + 1; index < argumentCount; ++index) {
        request.file += std::string(" ") + arguments[index];
    }
    if (controlled) {
        request.controlled = true;
        return play(request);
    }
    request.wantsWindow = true;
    request.options.emplace_back("geometry", audioWindowGeometry);
    // A sound has no picture: the controls with the position stay on view all the time.
    request.options.emplace_back("script-opts", "osc-visibility=always");
    return play(request);
}
