// Reading the video player's Windows-style command line into this platform's settings.
#include "tools/player/PlayerOptions.h"

#include <charconv>
#include <string_view>

namespace lumidex::player {

namespace {

// Window coordinates and sizes beyond this are no screen's; a larger value is a typo.
constexpr int largestWindowNumber = 65535;
// Upper bound for "threads=N"; a larger count is noted and skipped, which leaves decoderThreads at
// 0, the library's choice.
constexpr int mostDecoderThreads = 64;
// Descriptors 0 to 2 are the standard streams, never the frame buffer.
constexpr int firstFrameDescriptor = 3;
// Upper bound for "-frames N": 1 << 20 is 1048576, so together with firstFrameDescriptor the
// accepted range is 3 to 1048576.
constexpr int largestDescriptor = 1 << 20;

// Accepts the text only when all of it is one decimal whole number within least..most: from_chars
// takes no "+" or blanks, the end check refuses "12px", and empty text or a value beyond int gives
// an error, so each of these becomes no value.
std::optional<int> numberIn(std::string_view text, int least, int most)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

// "16:9" or "1.7778": two positive whole numbers, or one positive decimal number.
bool isAspect(std::string_view text)
{
    // Only the first colon splits, so "1:2:3" fails on "2:3"; both sides must be at least 1, so
    // "16:0" is refused.
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        return numberIn(text.substr(0, colon), 1, largestWindowNumber) &&
            numberIn(text.substr(colon + 1), 1, largestWindowNumber);
    }
    // Without a colon the whole text must read as one double in (0, 65535]: "1.7778" passes, "0"
    // and "-1" do not, and "inf" fails the upper bound.
    double ratio = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ratio);
    return error == std::errc() && end == text.data() + text.size() && ratio > 0.0 &&
        ratio <= largestWindowNumber;
}

// "X:Y" of the window's top left corner.
std::optional<WindowPoint> pointIn(std::string_view text)
{
    // Zero is allowed here, unlike sizes, so "0:0" is a valid corner; "845:260" gives {845, 260},
    // and "845" without a colon gives no point.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const auto first = numberIn(text.substr(0, colon), 0, largestWindowNumber);
    const auto second = numberIn(text.substr(colon + 1), 0, largestWindowNumber);
    if (!first || !second) {
        return std::nullopt;
    }
    return WindowPoint {*first, *second};
}

// The decoder options are "key=value" pairs joined by ":"; only the thread count means something
// here.
void readDecoderOptions(std::string_view list, VideoPlayerOptions& options)
{
    // Each pass takes the text up to the next colon; after the last item the list is set empty,
    // which ends the loop. An empty item, as in "threads=4::", becomes a note with an empty name.
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view item = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        if (item.starts_with("threads=")) {
            // Skips the eight letters of "threads="; a later valid count replaces an earlier one,
            // and a bad count falls through to the note.
            if (const auto threads = numberIn(item.substr(8), 1, mostDecoderThreads)) {
                options.decoderThreads = *threads;
                continue;
            }
        }
        options.notes.push_back("ignoring decoder option \"" + std::string(item) + "\"");
    }
}

} // namespace

VideoPlayerOptions parseVideoPlayerArguments(const std::vector<std::string>& arguments)
{
    VideoPlayerOptions options;
    if (arguments.empty()) {
        return options;
    }
    // The last argument is the file even when it looks like an option, so the arguments "-x 326"
    // give the file "326" and a note for "-x" without a value.
    options.file = arguments.back();
    const std::size_t optionCount = arguments.size() - 1;
    for (std::size_t index = 0; index < optionCount; ++index) {
        const std::string& option = arguments[index];
        // The file is never a value: for "-geometry FILE" hasValue is false, so the option is
        // noted and FILE still plays.
        const bool hasValue = index + 1 < optionCount;
        const std::string_view value = hasValue ? std::string_view(arguments[index + 1]) : std::string_view();
        // A known option consumes its next argument even when the value is refused, so "-x abc"
        // never rereads "abc" as an option.
        const auto skipValue = [&] {
            if (hasValue) {
                ++index;
            }
        };
        const auto badValue = [&] {
            options.notes.push_back(hasValue ? "ignoring " + option + " \"" + std::string(value) + "\""
                                             : "ignoring " + option + " without a value");
        };
        if (option == "-aspect") {
            if (hasValue && isAspect(value)) {
                options.aspect = value;
            } else {
                badValue();
            }
            skipValue();
        } else if (option == "-vo") {
            // Every video output of the Windows player maps to this platform's default output.
            if (!hasValue) {
                badValue();
            }
            skipValue();
        } else if (option == "-lavdopts") {
            if (hasValue) {
                readDecoderOptions(value, options);
            } else {
                badValue();
            }
            skipValue();
        } else if (option == "-geometry") {
            const auto point = hasValue ? pointIn(value) : std::nullopt;
            if (point) {
                options.position = point;
            } else {
                badValue();
            }
            skipValue();
        } else if (option == "-control") {
            // "-control" never takes a value, so the argument after it is read as the next option.
            options.controlled = true;
        } else if (option == "-frames") {
            const auto descriptor =
                hasValue ? numberIn(value, firstFrameDescriptor, largestDescriptor) : std::nullopt;
            if (descriptor) {
                options.frameDescriptor = *descriptor;
            } else {
                badValue();
            }
            skipValue();
        } else if (option == "-x" || option == "-y") {
            const auto size = hasValue ? numberIn(value, 1, largestWindowNumber) : std::nullopt;
            if (size) {
                (option == "-x" ? options.width : options.height) = size;
            } else {
                badValue();
            }
            skipValue();
        } else {
            // An unknown option borrows the next argument only when that one does not start with
            // "-": in "-fs -x 326 FILE", "-fs" is noted alone and "-x 326" is still read.
            const bool takesValue = hasValue && !value.starts_with("-");
            options.notes.push_back("ignoring unknown option " + option +
                                    (takesValue ? " \"" + std::string(value) + "\"" : std::string()));
            if (takesValue) {
                ++index;
            }
        }
    }
    return options;
}

std::string windowGeometry(const VideoPlayerOptions& options)
{
    std::string geometry;
    // Worked: width 326, height 189 and position 845:260 give "326x189+845+260"; a lone height
    // gives "x189", a lone width "326", and only a position "+845+260".
    if (options.width || options.height) {
        // The library wants a width before a height; a lone height keeps the video's own width
        // ratio by giving "x" + height.
        if (options.width) {
            geometry += std::to_string(*options.width);
        }
        if (options.height) {
            geometry += "x" + std::to_string(*options.height);
        }
    }
    if (options.position) {
        geometry +=
            "+" + std::to_string(options.position->first) + "+" + std::to_string(options.position->second);
    }
    return geometry;
}

} // namespace lumidex::player
