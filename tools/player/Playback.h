// One playback of a media file through libmpv, for the preview's players. The player prints
// "Playing: N%" lines on standard output (flushed, one per whole percent) once frames or samples
// really play; the preview takes the first "%" as the sign that the file plays. A file that
// cannot be opened or decoded gives one "Error: ..." line and a non-zero exit.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct mpv_handle;

namespace lumidex::player {

// Exit statuses of the players.
constexpr int exitPlayed = 0;      // played to its end, or the window was closed
constexpr int exitNotPlayable = 1; // missing, empty, not media, or undecodable
constexpr int exitUsage = 2;       // no file on the command line

// Set to 1, this environment variable selects no video and no audio output (for machines
// without a display or a sound card): the file is still demuxed and decoded in real time.
constexpr const char* nullOutputVariable = "LUMIDEX_PLAYER_NULL_OUTPUT";

struct PlaybackRequest
{
    std::string file;
    // Library options for this player (window size, aspect, ...), set after the common ones.
    std::vector<std::pair<std::string, std::string>> options;
    bool wantsWindow = false; // keep a window open even for a file without pictures
    // Commands on standard input and state on standard output (see ControlChannel.h); the player
    // then shows no controls of its own, takes no keys or clicks and stays open at the end.
    bool controlled = false;
    // With `controlled`: the shared frame buffer's descriptor that the pictures go into (see
    // FrameOutput.h); -1 for a sound.
    int frameDescriptor = -1;
};

// Plays `request.file` to its end, the closing of the window, or a termination request
// (SIGTERM, SIGINT, SIGHUP). Returns the exit status; after a termination request the
// process ends by that signal once the library has shut down, as an unhandled signal would.
int play(const PlaybackRequest& request);

// Sets the library options of `options` on `handle`; on a refusal prints an error line and
// returns false.
bool setOptions(mpv_handle* handle, const std::vector<std::pair<std::string, std::string>>& options);

// Lets the demuxer open only the containers of what the preview hands its players: playlists and
// streaming manifests, which would make the library open files or addresses named inside a
// backup, are refused. Prints an error line and returns false when the library refuses.
bool allowOnlyKnownContainers(mpv_handle* handle);

// Writes "Error: <text>" on standard output. A "%" in `text` (a file name may hold one) is
// written as "?", so that an error never reads as playback to the preview.
void printError(const std::string& text);

// Writes "<program>: <text>" on standard error, for options that were skipped.
void printNote(const std::string& program, const std::string& text);

} // namespace lumidex::player
