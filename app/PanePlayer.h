// A preview player that plays inside the preview pane: "Player" (a video) or "Player1" (a sound),
// started with "-control" as our child. The player stays a process of its own, so that a decoder
// that crashes on a hostile file takes only the player with it. Commands go to its standard
// input; its standard output says how far it is (see tools/player/ControlChannel.h). A video's
// pictures come through a frame buffer shared with it (tools/player/FrameOutput.h): a sealed
// memory file that we make, hand over and only read, so a player gone wrong can neither shrink it
// under us nor reach anything else of ours. A player that ends is reaped at once, and stop() ends
// and reaps it before it returns. Lives on the GUI thread: every report comes from its event loop.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class QProcess;

namespace lumidex::app {

class PanePlayer
{
public:
    struct Reports
    {
        std::function<void(double position, double duration)> time;
        std::function<void(bool paused)> paused;
        std::function<void()> started;                    // the first picture or sound is out
        std::function<void(const QImage& picture)> frame; // a new picture of the video
        // The player ended by itself: `played` tells whether it had played at all and ended well
        // (a crash, an error line or a failed start give false).
        std::function<void(bool played)> ended;
    };

    PanePlayer();
    ~PanePlayer();
    PanePlayer(const PanePlayer&) = delete;
    PanePlayer& operator=(const PanePlayer&) = delete;

    void setReports(Reports reports) { m_reports = std::move(reports); }

    // Ends the player before, then starts `program` with `arguments` (one by one, without a
    // shell). With `withPictures`, a frame buffer of `frameCapacity` bytes is handed over first
    // ("-frames N"); the player draws nothing until setFrameSize(). A program that cannot be
    // started, or a buffer that cannot be made, is reported through `ended(false)`.
    void start(const QString& program, const QStringList& arguments, bool withPictures = false,
               std::size_t frameCapacity = 0);
    // Ends the player without a report; nothing happens when none runs.
    void stop();

    void setPaused(bool paused);
    void seek(double seconds);
    void setVolume(int percent);
    // The size in pixels the pictures are drawn at (the surface's); the player keeps the video's
    // shape inside it. Kept for the next player when none runs.
    void setFrameSize(int width, int height);

    bool isRunning() const;
    bool isPlaying() const { return m_playing; }
    bool isPaused() const { return m_paused; }
    // The last player failed because no sound output works on this computer (its "Error:" line
    // said so): the file itself may be fine.
    bool lackedSoundOutput() const { return m_lackedSoundOutput; }
    int processId() const { return m_processId; }

private:
    void readOutput();
    void readLine(const std::string& line);
    void finished(bool wellEnded);
    void send(const std::string& command);
    void takeFrame(const std::string& size);
    void sendFrameSize();
    bool makeFrameBuffer(std::size_t capacity);
    void dropFrameBuffer();

    Reports m_reports;
    std::unique_ptr<QProcess> m_process;
    std::string m_pending;
    bool m_droppingLine = false;
    bool m_playing = false;
    bool m_paused = false;
    bool m_failed = false;
    bool m_lackedSoundOutput = false;
    int m_processId = -1;
    int m_frameFile = -1;
    const unsigned char* m_frames = nullptr; // mapped for reading only
    std::size_t m_frameCapacity = 0;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
};

} // namespace lumidex::app
