// The player's part of the preview pane: laid over the pane's text box while a video or a sound
// plays. A video's pictures are shown on its surface (FrameSurface); below it sit play/pause,
// the position with the time played and the whole time, and the volume. A double click on the
// picture puts the main window on the whole screen with the panel over all of it; Escape (or
// another double click) brings both back. When the player fails, the panel shows why in place of
// the picture.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QSlider;
class QToolButton;

namespace lumidex::app {

class FrameSurface;

class VideoPanel : public QWidget
{
public:
    struct Texts
    {
        QString play;
        QString pause;
        QString volume;
        QString fullScreen; // the picture's tooltip
    };
    struct Requests
    {
        std::function<void()> playPause;
        std::function<void(double seconds)> seek;
        std::function<void(int percent)> volume;
    };

    // Lies over `host` (the pane's text box), following its size; hidden until shown.
    explicit VideoPanel(QWidget& host);
    ~VideoPanel() override;

    void setTexts(const Texts& texts);
    void setRequests(Requests requests) { m_requests = std::move(requests); }

    // Shows the panel for a new video (with its picture) or a sound (without: `caption` in its
    // place), at zero.
    void showFor(bool withPicture, const QString& caption = QString());
    // Leaves the full screen and hides the panel.
    void hidePanel();
    // The player failed: `text` instead of the picture; the controls no longer do anything.
    void showProblem(const QString& text);

    void setTime(double position, double duration);
    void setPaused(bool paused);

    FrameSurface& surface() const { return *m_surface; }
    QToolButton& playButton() const { return *m_playButton; }
    QSlider& positionSlider() const { return *m_position; }
    QSlider& volumeSlider() const { return *m_volume; }
    QLabel& timeLabel() const { return *m_time; }
    QLabel& problemLabel() const { return *m_problem; }
    bool isFullScreenShown() const { return m_fullScreen; }
    void setFullScreenShown(bool fullScreen);

    // "0:07 / 1:23", hours only when needed ("1:02:03").
    static QString timeText(double position, double duration);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followHost();
    void showPlayIcon(bool paused);

    QWidget& m_host;
    QWidget* m_fullScreenHost = nullptr; // the main window while the panel covers it
    bool m_hostWasMaximized = false;
    Requests m_requests;
    Texts m_texts;
    FrameSurface* m_surface = nullptr;
    QLabel* m_problem = nullptr;
    QToolButton* m_playButton = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_volumeIcon = nullptr;
    QSlider* m_volume = nullptr;
    bool m_paused = false;
    bool m_fullScreen = false;
    bool m_failed = false;
    double m_duration = 0.0;
};

} // namespace lumidex::app
