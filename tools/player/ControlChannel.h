// The control channel of a player started with "-control": commands come one a line on standard
// input, state goes out one a line on standard output beside the "Playing: N%" lines.
//
//   in:   pause yes | pause no | seek SECONDS | volume 0..100
//         size WIDTH HEIGHT         (the picture's size in the frame buffer, see FrameOutput.h)
//         shown                     (the last frame has been taken: the buffer may be written)
//   out:  Time: POSITION DURATION   (seconds, one decimal; a duration not yet known is 0)
//         Paused: yes | Paused: no
//         Started                   (the first picture or sound is out)
//         Frame: WIDTH HEIGHT       (a picture of that size is in the frame buffer)
//
// The controlling program closing the channel ends the player.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumidex::player {

// A frame's side beyond this is no screen's.
constexpr int largestFrameSide = 8192;

struct ControlCommand
{
    enum class Kind
    {
        Pause,
        Seek,
        Volume,
        Size,
        Shown
    };
    Kind kind = Kind::Pause;
    bool paused = false;  // Pause
    double seconds = 0.0; // Seek: from the start of the file, never negative
    int volume = 0;       // Volume: 0..100
    int width = 0;        // Size: 1..largestFrameSide
    int height = 0;       // Size: 1..largestFrameSide
};

// Reads one command line (without its line end). Returns nothing for a line that is no command
// or whose value is out of range.
std::optional<ControlCommand> parseControlCommand(std::string_view line);

// Splits what arrives on a descriptor into lines without ever holding more than one line of
// `longestLine` bytes: a longer line is dropped whole.
class LineReader
{
public:
    static constexpr std::size_t longestLine = 256;

    // Reads what `descriptor` has without waiting. Returns false once it is closed or fails.
    bool readAvailable(int descriptor);
    // The next whole line, if one has arrived.
    std::optional<std::string> nextLine();

private:
    std::string m_pending;
    bool m_droppingLine = false;
};

} // namespace lumidex::player
