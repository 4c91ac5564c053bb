// Each file is loaded paused, its length read once the library has opened it, and the file
// stopped again before the next one, so that the events of two files never mix.
#include "tools/player/SoundLengths.h"

#include "tools/player/MediaFile.h"
#include "tools/player/Playback.h"

#include <chrono>
#include <memory>
#include <mpv/client.h>
#include <string>

namespace lumidex::player {

namespace {

struct HandleEnd
{
    void operator()(mpv_handle* handle) const { mpv_terminate_destroy(handle); }
};
using Handle = std::unique_ptr<mpv_handle, HandleEnd>;

// Waits for `wanted` or the end of the file, at most until `deadline`. Returns the event seen:
// `wanted`, MPV_EVENT_END_FILE, or MPV_EVENT_NONE when the time ran out.
mpv_event_id waitFor(mpv_handle* handle, mpv_event_id wanted, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            return MPV_EVENT_NONE;
        }
        const mpv_event* event = mpv_wait_event(handle, left);
        if (event->event_id == wanted || event->event_id == MPV_EVENT_END_FILE) {
            return event->event_id;
        }
    }
}

double lengthOf(mpv_handle* handle, const std::string& path)
{
    if (!mediaFileProblem(path).empty()) {
        return -1;
    }
    const std::string absolute = absoluteMediaPath(path);
    const char* load[] = {"loadfile", absolute.c_str(), nullptr};
    if (mpv_command(handle, load) < 0) {
        return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lengthDeadlineMs);
    const mpv_event_id seen = waitFor(handle, MPV_EVENT_FILE_LOADED, deadline);
    double seconds = -1;
    if (seen == MPV_EVENT_FILE_LOADED &&
        mpv_get_property(handle, "duration", MPV_FORMAT_DOUBLE, &seconds) < 0) {
        seconds = -1;
    }
    if (seen != MPV_EVENT_END_FILE) {
        const char* stop[] = {"stop", nullptr};
        mpv_command(handle, stop);
        waitFor(handle, MPV_EVENT_NONE,
                std::chrono::steady_clock::now() + std::chrono::milliseconds(lengthDeadlineMs));
    }
    return seconds >= 0 ? seconds : -1;
}

} // namespace

int printSoundLengths(std::FILE* input, std::FILE* output)
{
    Handle handle(mpv_create());
    if (!handle ||
        !setOptions(handle.get(),
                    {{"config", "no"},
                     {"load-scripts", "no"},
                     {"ytdl", "no"},
                     {"terminal", "no"},
                     {"idle", "yes"},
                     {"pause", "yes"},
                     {"video", "no"},
                     {"ao", "null"},
                     {"demuxer", "lavf"}}) ||
        !allowOnlyKnownContainers(handle.get()) || mpv_initialize(handle.get()) < 0) {
        return 1;
    }
    std::string path;
    for (int character = std::fgetc(input); character != EOF; character = std::fgetc(input)) {
        if (character != '\n') {
            path += static_cast<char>(character);
            continue;
        }
        const double seconds = lengthOf(handle.get(), path);
        if (seconds < 0) {
            std::fputs("-1\n", output);
        } else {
            std::fprintf(output, "%.3f\n", seconds);
        }
        std::fflush(output);
        path.clear();
    }
    return 0;
}

} // namespace lumidex::player
