// A preview player that plays inside the preview pane: "Player" (a video, its picture drawn into
// a window of the pane) or "Player1" (a sound), started with "-control" as our child. The player
// stays a process of its own, so that a decoder that crashes on a hostile file takes only the
// player with it. Commands go to its standard input; its standard output says how far it is
// (see tools/player/ControlChannel.h). A player that ends is reaped at once, and stop() ends and
// reaps it before it returns. Lives on the GUI thread: every report comes from its event loop.
#pragma once

#include <QString>
#include <QStringList>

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
        std::function<void()> started; // the first picture or sound is out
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
    // shell). A program that cannot be started is reported through `ended(false)`.
    void start(const QString& program, const QStringList& arguments);
    // Ends the player without a report; nothing happens when none runs.
    void stop();

    void setPaused(bool paused);
    void seek(double seconds);
    void setVolume(int percent);

    bool isRunning() const;
    bool isPlaying() const { return m_playing; }
    bool isPaused() const { return m_paused; }
    int processId() const { return m_processId; }

private:
    void readOutput();
    void readLine(const std::string& line);
    void finished(bool wellEnded);
    void send(const std::string& command);

    Reports m_reports;
    std::unique_ptr<QProcess> m_process;
    std::string m_pending;
    bool m_droppingLine = false;
    bool m_playing = false;
    bool m_paused = false;
    bool m_failed = false;
    int m_processId = -1;
};

} // namespace lumidex::app
