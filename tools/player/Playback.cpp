// Playback through libmpv's client API: one handle, one file, an event loop that prints the
// position and ends on the file's end, the window's closing, an error or a termination request.
#include "tools/player/Playback.h"

#include "tools/player/ControlChannel.h"
#include "tools/player/FrameOutput.h"
#include "tools/player/MediaFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mpv/client.h>
#include <optional>
#include <poll.h>
#include <string_view>
#include <unistd.h>

namespace lumidex::player {

namespace {

// A file the library opens but never starts to play within this time is given up.
constexpr auto startDeadline = std::chrono::seconds(20);
// The longest sleep between two looks at a termination request and the start deadline; commands
// and the library's events wake the player at once.
constexpr int waitMs = 100;
constexpr std::uint64_t percentReply = 1;
constexpr std::uint64_t timeReply = 2;
constexpr std::uint64_t pauseReply = 3;
constexpr std::uint64_t durationReply = 4;
constexpr std::uint64_t endReachedReply = 5;

// The containers of what the preview hands its players (an iPhone's recordings, and the sound and
// video files of apps). Everything else, playlists and streaming manifests above all, which
// would make the library open further files or network addresses named inside a backup, is
// refused by the demuxer.
constexpr const char* allowedContainers =
    "mov,wav,w64,amr,amrnb,amrwb,caf,mp3,aac,aiff,ogg,flac,asf,avi,flv,matroska,mpeg,mpegts,"
    "mpegvideo,h264,hevc,dv,rm,au,ape";

// Wakes the player's loop from the library's threads: a new event is due.
class Waker
{
public:
    Waker()
    {
        if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            m_pipe[0] = m_pipe[1] = -1;
        }
    }
    ~Waker()
    {
        for (const int end : m_pipe) {
            if (end >= 0) {
                close(end);
            }
        }
    }
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    bool usable() const { return m_pipe[0] >= 0; }

    static void wake(void* data)
    {
        const char byte = 1;
        // A full pipe already holds a wake-up.
        [[maybe_unused]] const ssize_t written = write(static_cast<Waker*>(data)->m_pipe[1], &byte, 1);
    }

    // Sleeps until a wake-up, something to read on `input` (when not -1), or `timeoutMs`; then
    // takes the wake-ups that have arrived.
    void wait(int input, int timeoutMs)
    {
        pollfd wanted[2] = {{m_pipe[0], POLLIN, 0}, {input, POLLIN, 0}};
        poll(wanted, input >= 0 ? 2 : 1, timeoutMs);
        char bytes[64];
        while (read(m_pipe[0], bytes, sizeof bytes) > 0) { }
    }

private:
    int m_pipe[2];
};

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
    bool restarted() const { return m_restarted; }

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

// The state lines of a controlled player: the time at a tenth of a second, the pause, the start.
class StatePrinter
{
public:
    void position(double seconds)
    {
        if (std::isfinite(seconds)) {
            m_tenths = std::lround(std::max(seconds, 0.0) * 10.0);
            print();
        }
    }

    void duration(double seconds)
    {
        if (std::isfinite(seconds)) {
            m_durationTenths = std::lround(std::max(seconds, 0.0) * 10.0);
            print();
        }
    }

    void paused(bool paused)
    {
        std::printf("Paused: %s\n", paused ? "yes" : "no");
        std::fflush(stdout);
    }

    void started()
    {
        if (!m_started) {
            m_started = true;
            std::printf("Started\n");
            std::fflush(stdout);
        }
    }

private:
    void print()
    {
        if (m_tenths == m_printedTenths && m_durationTenths == m_printedDuration) {
            return;
        }
        m_printedTenths = m_tenths;
        m_printedDuration = m_durationTenths;
        std::printf("Time: %ld.%ld %ld.%ld\n", m_tenths / 10, m_tenths % 10, m_durationTenths / 10,
                    m_durationTenths % 10);
        std::fflush(stdout);
    }

    long m_tenths = 0;
    long m_durationTenths = 0;
    long m_printedTenths = -1;
    long m_printedDuration = -1;
    bool m_started = false;
};

// Carries out one command of the controlling program. Playing on from the end starts again.
// `frames` is null for a sound: its size and frame answers mean nothing then.
void apply(mpv_handle* handle, FrameOutput* frames, const ControlCommand& command, bool atEnd)
{
    switch (command.kind) {
    case ControlCommand::Kind::Size:
        if (frames != nullptr) {
            frames->setSize(command.width, command.height);
        }
        break;
    case ControlCommand::Kind::Shown:
        if (frames != nullptr) {
            frames->frameTaken();
        }
        break;
    case ControlCommand::Kind::Pause: {
        if (!command.paused && atEnd) {
            const char* fromStart[] = {"seek", "0", "absolute", nullptr};
            mpv_command(handle, fromStart);
        }
        int paused = command.paused ? 1 : 0;
        mpv_set_property(handle, "pause", MPV_FORMAT_FLAG, &paused);
        break;
    }
    case ControlCommand::Kind::Seek: {
        const std::string seconds = std::to_string(command.seconds);
        const char* seek[] = {"seek", seconds.c_str(), "absolute+exact", nullptr};
        mpv_command(handle, seek);
        break;
    }
    case ControlCommand::Kind::Volume: {
        double volume = command.volume;
        mpv_set_property(handle, "volume", MPV_FORMAT_DOUBLE, &volume);
        break;
    }
    }
}

// `drawsFrames`: the pictures go into the shared frame buffer, drawn in software, whatever the
// display (or none). The library waits idle for the file ("once"): told not to idle at all, it
// may quit before the file has been handed to it, the more likely the longer its start takes.
std::vector<std::pair<std::string, std::string>> commonOptions(const PlaybackRequest& request,
                                                               bool drawsFrames)
{
    std::vector<std::pair<std::string, std::string>> options = {
        {"config", "no"},    {"load-scripts", "no"},
        {"ytdl", "no"},      {"terminal", "no"},
        {"idle", "once"},    {"keep-open", "no"},
        {"demuxer", "lavf"}, {"title", literalTitle(fileNameOf(request.file))},
    };
    if (nullOutputWanted()) {
        options.insert(options.end(),
                       {{"vo", drawsFrames ? "libmpv" : "null"}, {"ao", "null"}, {"osc", "no"}});
    } else if (drawsFrames) {
        options.emplace_back("vo", "libmpv");
    }
    if (request.controlled) {
        // The controlling program draws the controls and takes the clicks and keys; the player
        // opens no window of its own.
        options.insert(options.end(),
                       {{"osc", "no"},
                        {"input-default-bindings", "no"},
                        {"input-vo-keyboard", "no"},
                        {"input-cursor", "no"},
                        {"keep-open", "yes"},
                        {"force-window", "no"}});
        if (!drawsFrames) {
            options.emplace_back("video", "no");
        }
    } else if (!nullOutputWanted()) {
        options.insert(options.end(),
                       {{"osc", "yes"},
                        {"input-default-bindings", "yes"},
                        {"input-vo-keyboard", "yes"},
                        {"force-window", request.wantsWindow ? "yes" : "no"}});
    }
    return options;
}

} // namespace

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
    Waker waker;
    if (!waker.usable()) {
        printError("the player could not make its wake-up pipe");
        return exitNotPlayable;
    }

    int endSignal = 0;
    int status = exitNotPlayable;
    {
        Library library;
        mpv_handle* handle = library.handle();
        if (!handle) {
            printError("the player library could not be started");
            return exitNotPlayable;
        }
        // Made after the library, so that its drawing context goes before the library does.
        std::unique_ptr<FrameOutput> frames;
        if (request.frameDescriptor >= 0) {
            frames = FrameOutput::open(request.frameDescriptor);
            if (!frames) {
                printError("the frame buffer handed over is not usable");
                return exitNotPlayable;
            }
        }
        if (!setOptions(handle, commonOptions(request, frames != nullptr)) ||
            !allowOnlyKnownContainers(handle) || !setOptions(handle, request.options)) {
            return exitNotPlayable;
        }
        if (const int result = mpv_initialize(handle); result < 0) {
            printError(std::string("the player library could not be started: ") + mpv_error_string(result));
            return exitNotPlayable;
        }
        mpv_set_wakeup_callback(handle, &Waker::wake, &waker);
        if (frames && !frames->attach(handle)) {
            printError("the player library cannot draw into the frame buffer");
            return exitNotPlayable;
        }
        mpv_observe_property(handle, percentReply, "percent-pos", MPV_FORMAT_DOUBLE);
        mpv_observe_property(handle, timeReply, "time-pos", MPV_FORMAT_DOUBLE);
        if (request.controlled) {
            mpv_observe_property(handle, pauseReply, "pause", MPV_FORMAT_FLAG);
            mpv_observe_property(handle, durationReply, "duration", MPV_FORMAT_DOUBLE);
            mpv_observe_property(handle, endReachedReply, "eof-reached", MPV_FORMAT_FLAG);
        }
        const std::string path = absoluteMediaPath(request.file);
        const char* command[] = {"loadfile", path.c_str(), nullptr};
        if (const int result = mpv_command(handle, command); result < 0) {
            printError("cannot play \"" + fileNameOf(request.file) + "\": " + mpv_error_string(result));
            return exitNotPlayable;
        }

        ProgressPrinter progress;
        StatePrinter state;
        LineReader commands;
        bool atEnd = false;
        const auto started = std::chrono::steady_clock::now();
        bool running = true;
        // One event of the library; false once playback is over.
        const auto takeEvent = [&](const mpv_event& event) {
            switch (event.event_id) {
            case MPV_EVENT_PLAYBACK_RESTART:
                progress.playbackRestarted();
                if (request.controlled) {
                    state.started();
                }
                return true;
            case MPV_EVENT_PROPERTY_CHANGE: {
                const auto* property = static_cast<const mpv_event_property*>(event.data);
                if (property->format == MPV_FORMAT_DOUBLE) {
                    const double value = *static_cast<const double*>(property->data);
                    if (event.reply_userdata == percentReply) {
                        progress.percentPosition(value);
                    } else if (event.reply_userdata == timeReply) {
                        progress.timePosition(value);
                        if (request.controlled) {
                            state.position(value);
                        }
                    } else if (event.reply_userdata == durationReply) {
                        state.duration(value);
                    }
                } else if (property->format == MPV_FORMAT_FLAG) {
                    const bool value = *static_cast<const int*>(property->data) != 0;
                    if (event.reply_userdata == pauseReply) {
                        state.paused(value);
                    } else if (event.reply_userdata == endReachedReply) {
                        atEnd = value;
                        if (value) {
                            progress.reachedEnd();
                        }
                        if (value && !progress.running()) {
                            // Kept open at its end without ever playing: nothing in it could be played.
                            printError("cannot play \"" + fileNameOf(request.file) +
                                       "\": nothing in it could be played");
                            return false;
                        }
                    }
                }
                return true;
            }
            case MPV_EVENT_END_FILE: {
                const auto* end = static_cast<const mpv_event_end_file*>(event.data);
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
                return false;
            }
            case MPV_EVENT_SHUTDOWN:
                // The window was closed.
                status = exitPlayed;
                return false;
            default:
                return true;
            }
        };
        while (running) {
            if ((endSignal = pendingTermination(signals)) != 0) {
                break;
            }
            // A controlled player may be paused by its user as soon as it has started.
            const bool starting = request.controlled ? !progress.restarted() : !progress.running();
            if (starting && std::chrono::steady_clock::now() - started > startDeadline) {
                printError("cannot play \"" + fileNameOf(request.file) + "\": playback did not start");
                break;
            }
            waker.wait(request.controlled ? STDIN_FILENO : -1, waitMs);
            if (request.controlled) {
                if (!commands.readAvailable(STDIN_FILENO)) {
                    // The controlling program has gone: nobody watches any more.
                    status = exitPlayed;
                    break;
                }
                while (const std::optional<std::string> line = commands.nextLine()) {
                    if (const std::optional<ControlCommand> command = parseControlCommand(*line)) {
                        apply(handle, frames.get(), *command, atEnd);
                    } else {
                        printNote("player", "ignoring the command \"" + line->substr(0, 40) + "\"");
                    }
                }
            }
            for (const mpv_event* event = mpv_wait_event(handle, 0);
                 running && event->event_id != MPV_EVENT_NONE; event = mpv_wait_event(handle, 0)) {
                running = takeEvent(*event);
            }
        }
    }
    if (endSignal != 0) {
        endBySignal(endSignal, signals);
    }
    return status;
}

} // namespace lumidex::player
