// A preview player that the program started: "Player" for a video, "Player1" for a sound. The
// player runs as our child (arguments passed one by one, so blanks in a path are safe); a
// thread drains its output, so that it never blocks on a full pipe, and for a video watches for
// the "%" that the player prints once playback runs. When the player ends, crashes or closes
// its output before that, the thread reports it once. The output is read in small pieces and
// kept no longer than it takes to look for "%", however much the player writes.
//
// The player lives on after the preview until stop() or the destructor, which end it by its
// process id, and only it: the thread is joined before the player is ended and reaped.
#pragma once

#include "platform/ChildProcess.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lumidex::app {

class PreviewPlayer
{
public:
    // Called on the watcher thread when a watched player ended without having printed "%".
    using NotPlaying = std::function<void()>;

    PreviewPlayer() = default;
    ~PreviewPlayer();
    PreviewPlayer(const PreviewPlayer&) = delete;
    PreviewPlayer& operator=(const PreviewPlayer&) = delete;

    // Starts `program` with `arguments`. With `notPlaying`, the player is watched for its "%".
    // Returns 0, or the system's code when it cannot be started (a missing player: ENOENT).
    std::int32_t start(const std::string& program, const std::vector<std::string>& arguments,
                       NotPlaying notPlaying);

    // Ends the player and its thread without a report; nothing happens when none runs.
    void stop();

    bool isRunning() const { return m_child != nullptr; }
    // Whether the player has printed its "%" (playback runs).
    bool isPlaying() const { return m_playing.load(); }
    // The thread has ended: the player closed its output.
    bool hasEnded() const { return m_ended.load(); }
    int processId() const { return m_child ? m_child->processId() : -1; }

private:
    void watch(NotPlaying notPlaying);

    std::unique_ptr<platform::ChildProcess> m_child; // one per start: a child is started once
    std::thread m_thread;
    std::atomic<bool> m_stopRequested {false};
    std::atomic<bool> m_playing {false};
    std::atomic<bool> m_ended {false};
};

} // namespace lumidex::app
