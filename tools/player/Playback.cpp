// Playback through libmpv's client API: one handle, one file, an event loop that prints the
// position and ends on the file's end, the window's closing, an error or a termination request.
#include "tools/player/Playback.h"

#include "tools/player/MediaFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mpv/client.h>
#include <string_view>

namespace lumidex::player {

namespace {

// A file the library opens but never starts to play within this time is given up.
constexpr auto startDeadline = std::chrono::seconds(20);
constexpr double eventWaitSeconds = 0.1;
constexpr std::uint64_t percentReply = 1;
constexpr std::uint64_t timeReply = 2;

// The containers of what the preview hands its players (an iPhone's recordings, and the sound and
// video files of apps). Everything else, playlists and streaming manifests above all, which
// would make the library open further files or network addresses named inside a backup, is
// refused by the demuxer.
constexpr const char* allowedContainers =
    "mov,wav,w64,amr,amrnb,amrwb,caf,mp3,aac,aiff,ogg,flac,asf,avi,flv,matroska,mpeg,mpegts,"
    "mpegvideo,h264,hevc,dv,rm,au,ape";

class Library
{
public:
    Library()
        : m_handle(mpv_create())
    { }
    ~Library()
    {
        if (m_handle) {
            mpv_terminate_destroy(m_handle);
        }
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    mpv_handle* handle() const { return m_handle; }

private:
    mpv_handle* m_handle;
};

std::string withoutPercent(std::string text)
{
    for (char& letter : text) {
        if (letter == '%') {
            letter = '?';
        }
    }
    return text;
}

// The library expands "${...}" in a title; "$$" stands for a plain "$".
std::string literalTitle(const std::string& name)
{
    std::string title;
    for (const char letter : name) {
        title += letter;
        if (letter == '$') {
            title += '$';
        }
    }
    return title;
}

bool nullOutputWanted()
{
    const char* value = std::getenv(nullOutputVariable);
    return value && std::string_view(value) == "1";
}

// Termination requests are taken in the event loop, so that the library shuts its audio and
// video outputs down before the process ends. Blocked before the library starts its threads,
// which inherit the mask.
sigset_t terminationSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    return signals;
}

int pendingTermination(const sigset_t& signals)
{
    const timespec noWait {};
    const int signal = sigtimedwait(&signals, nullptr, &noWait);
    return signal > 0 ? signal : 0;
}

[[noreturn]] void endBySignal(int signal, const sigset_t& signals)
{
    std::signal(signal, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);
}

// Playback counts as running once the position has moved on from where the decoders restarted:
// an audio output that fails right after the first samples were decoded is not playback yet.
class ProgressPrinter
{
public:
    void percentPosition(double percent)
    {
        if (std::isfinite(percent)) {
            m_percent = static_cast<int>(std::clamp(percent, 0.0, 100.0));
        }
        print();
    }

    void timePosition(double seconds)
    {
        if (m_restarted && !m_running && std::isfinite(seconds) && seconds > m_restartSeconds) {
            m_running = true;
            print();
        }
        m_seconds = seconds;
    }

    void playbackRestarted()
    {
        if (!m_restarted) {
            m_restarted = true;
            m_restartSeconds = m_seconds;
        }
    }

    void reachedEnd()
    {
        m_running = m_restarted;
        percentPosition(100.0);
    }

    bool running() const { return m_running; }

private:
    void print()
    {
        if (!m_running || m_percent == m_printed) {
            return;
        }
        m_printed = m_percent;
        // Failures are ignored: the preview stops reading once it has seen a "%", and playback goes on.
        std::printf("Playing: %d%%\n", m_percent);
        std::fflush(stdout);
    }

    bool m_restarted = false;
    bool m_running = false;
    double m_seconds = 0.0;
    double m_restartSeconds = 0.0;
    int m_percent = 0;
    int m_printed = -1;
};

bool setOptions(mpv_handle* handle, const std::vector<std::pair<std::string, std::string>>& options)
{
    for (const auto& [name, value] : options) {
        const int result = mpv_set_option_string(handle, name.c_str(), value.c_str());
        if (result < 0) {
            printError("the player library refused its option " + name + "=" + value + ": " +
                       mpv_error_string(result));
            return false;
        }
    }
    return true;
}

// The demuxer's own options are a map; a node sets it without the option parser's quoting rules,
// which the commas of the list would trip.
bool allowOnlyKnownContainers(mpv_handle* handle)
{
    char key[] = "format_whitelist";
    mpv_node value {};
    value.format = MPV_FORMAT_STRING;
    value.u.string = const_cast<char*>(allowedContainers);
    mpv_node_list map {};
    map.num = 1;
    map.values = &value;
    char* keys[] = {key};
    map.keys = keys;
    mpv_node node {};
    node.format = MPV_FORMAT_NODE_MAP;
    node.u.list = &map;
    const int result = mpv_set_option(handle, "demuxer-lavf-o", MPV_FORMAT_NODE, &node);
    if (result < 0) {
        printError(std::string("the player library refused its container list: ") + mpv_error_string(result));
        return false;
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> commonOptions(const PlaybackRequest& request)
{
    std::vector<std::pair<std::string, std::string>> options = {
        {"config", "no"},    {"load-scripts", "no"},
        {"ytdl", "no"},      {"terminal", "no"},
        {"idle", "no"},      {"keep-open", "no"},
        {"demuxer", "lavf"}, {"title", literalTitle(fileNameOf(request.file))},
    };
    if (nullOutputWanted()) {
        options.insert(options.end(), {{"vo", "null"}, {"ao", "null"}, {"osc", "no"}});
    } else {
        options.insert(options.end(),
                       {{"osc", "yes"},
                        {"input-default-bindings", "yes"},
                        {"input-vo-keyboard", "yes"},
                        {"force-window", request.wantsWindow ? "yes" : "no"}});
    }
    return options;
}

} // namespace

void printError(const std::string& text)
{
    std::printf("Error: %s\n", withoutPercent(text).c_str());
    std::fflush(stdout);
}

void printNote(const std::string& program, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", program.c_str(), text.c_str());
}

int play(const PlaybackRequest& request)
{
    const std::string problem = mediaFileProblem(request.file);
    if (!problem.empty()) {
        printError("cannot play \"" + fileNameOf(request.file) + "\": " + problem);
        return exitNotPlayable;
    }
    // The preview closes its end of the output pipe once it has seen a "%"; later lines must not
    // end the player.
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t signals = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    int endSignal = 0;
    int status = exitNotPlayable;
    {
        Library library;
        mpv_handle* handle = library.handle();
        if (!handle) {
            printError("the player library could not be started");
            return exitNotPlayable;
        }
        if (!setOptions(handle, commonOptions(request)) || !allowOnlyKnownContainers(handle) ||
            !setOptions(handle, request.options)) {
            return exitNotPlayable;
        }
        if (const int result = mpv_initialize(handle); result < 0) {
            printError(std::string("the player library could not be started: ") + mpv_error_string(result));
            return exitNotPlayable;
        }
        mpv_observe_property(handle, percentReply, "percent-pos", MPV_FORMAT_DOUBLE);
        mpv_observe_property(handle, timeReply, "time-pos", MPV_FORMAT_DOUBLE);
        const std::string path = absoluteMediaPath(request.file);
        const char* command[] = {"loadfile", path.c_str(), nullptr};
        if (const int result = mpv_command(handle, command); result < 0) {
            printError("cannot play \"" + fileNameOf(request.file) + "\": " + mpv_error_string(result));
            return exitNotPlayable;
        }

        ProgressPrinter progress;
        const auto started = std::chrono::steady_clock::now();
        bool running = true;
        while (running) {
            if ((endSignal = pendingTermination(signals)) != 0) {
                break;
            }
            if (!progress.running() && std::chrono::steady_clock::now() - started > startDeadline) {
                printError("cannot play \"" + fileNameOf(request.file) + "\": playback did not start");
                break;
            }
            const mpv_event* event = mpv_wait_event(handle, eventWaitSeconds);
            switch (event->event_id) {
            case MPV_EVENT_PLAYBACK_RESTART:
                progress.playbackRestarted();
                break;
            case MPV_EVENT_PROPERTY_CHANGE: {
                const auto* property = static_cast<const mpv_event_property*>(event->data);
                if (property->format == MPV_FORMAT_DOUBLE) {
                    const double value = *static_cast<const double*>(property->data);
                    if (event->reply_userdata == percentReply) {
                        progress.percentPosition(value);
                    } else if (event->reply_userdata == timeReply) {
                        progress.timePosition(value);
                    }
                }
                break;
            }
            case MPV_EVENT_END_FILE: {
                const auto* end = static_cast<const mpv_event_end_file*>(event->data);
                if (end->reason == MPV_END_FILE_REASON_ERROR) {
                    printError("cannot play \"" + fileNameOf(request.file) +
                               "\": " + mpv_error_string(end->error));
                } else if (end->reason == MPV_END_FILE_REASON_EOF) {
                    progress.reachedEnd();
                    if (progress.running()) {
                        status = exitPlayed;
                    } else {
                        printError("cannot play \"" + fileNameOf(request.file) +
                                   "\": nothing in it could be played");
                    }
                } else {
                    status = exitPlayed;
                }
                running = false;
                break;
            }
            case MPV_EVENT_SHUTDOWN:
                // The window was closed.
                status = exitPlayed;
                running = false;
                break;
            default:
                break;
            }
        }
    }
    if (endSignal != 0) {
        endBySignal(endSignal, signals);
    }
    return status;
}

} // namespace lumidex::player
