// The player's panel of the preview pane: its widgets, the time, the full screen.
#include "app/VideoPanel.h"

#include "app/FrameSurface.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace lumidex::app {

namespace {

// The slider counts tenths of a second, as the player reports them.
constexpr double sliderSteps = 10.0;
// Only the play button is held to this height; the other widgets in the row size themselves.
constexpr int controlsHeight = 30;

// Formats whole seconds as m:ss, or h:mm:ss from one hour up; negative, NaN or infinite input
// shows 0:00. E.g. 3725.9 floors to 3725, which is 1 hour, 2 minutes and 5 seconds, giving
// 1:02:05, and 65 gives 1:05.
QString clockText(double seconds)
{
    const long long whole = std::isfinite(seconds) && seconds > 0.0 ? std::llround(std::floor(seconds)) : 0;
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    const QString secondsText = QStringLiteral("%1").arg(whole % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0) {
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secondsText);
    }
    return QStringLiteral("%1:%2").arg(minutes).arg(secondsText);
}

} // namespace

VideoPanel::VideoPanel(QWidget& host)
    : QWidget(&host)
    , m_host(host)
{
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xFB, 0xFC, 0xFE));
    setPalette(colours);
    setFocusPolicy(Qt::StrongFocus);

    m_surface = new FrameSurface(this);
    m_surface->setObjectName(QStringLiteral("VideoSurface"));
    // The filter on the surface turns a double click into the full-screen toggle in eventFilter.
    m_surface->installEventFilter(this);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("VideoProblem"));
    m_problem->setWordWrap(true);
    m_problem->setAlignment(Qt::AlignCenter);
    m_problem->setMargin(12);

    m_playButton = new QToolButton(this);
    m_playButton->setObjectName(QStringLiteral("VideoPlayPause"));
    m_playButton->setAutoRaise(true);
    m_position = new QSlider(Qt::Horizontal, this);
    m_position->setObjectName(QStringLiteral("VideoPosition"));
    // The range stays empty until setTime reports a duration, so the handle cannot move off zero
    // before then.
    m_position->setRange(0, 0);
    m_time = new QLabel(timeText(0.0, 0.0), this);
    m_time->setObjectName(QStringLiteral("VideoTime"));
    m_volumeIcon = new QLabel(this);
    m_volumeIcon->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(16, 16));
    m_volume = new QSlider(Qt::Horizontal, this);
    m_volume->setObjectName(QStringLiteral("VideoVolume"));
    m_volume->setRange(0, 100);
    m_volume->setValue(100);
    m_volume->setFixedWidth(56);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(4, 0, 6, 0);
    controls->setSpacing(4);
    controls->addWidget(m_playButton);
    controls->addWidget(m_position, 1);
    controls->addWidget(m_time);
    controls->addWidget(m_volumeIcon);
    controls->addWidget(m_volume);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_surface, 1);
    // The surface and the problem label share the stretch; showFor and showProblem each leave
    // exactly one of them visible.
    column->addWidget(m_problem, 1);
    column->addLayout(controls);
    m_playButton->setFixedHeight(controlsHeight);

    // Every request from the controls is dropped while a problem is shown or when no handler is
    // set.
    connect(m_playButton, &QToolButton::clicked, this, [this] {
        if (!m_failed && m_requests.playPause) {
            m_requests.playPause();
        }
    });
    const auto seekToSlider = [this] {
        if (!m_failed && m_requests.seek) {
            // Tenths are turned back into seconds, e.g. 125 seeks to 12.5 s. sliderPosition
            // already holds the handle's new place when actionTriggered fires, before value
            // follows.
            m_requests.seek(m_position->sliderPosition() / sliderSteps);
        }
    };
    connect(m_position, &QSlider::sliderReleased, this, seekToSlider);
    // A click beside the handle or a key moves it a step: the position follows at once.
    connect(m_position, &QSlider::actionTriggered, this, [this, seekToSlider](int action) {
        // A drag reports SliderMove continuously. Those are left to sliderReleased, so a drag
        // seeks once at its end, while page and single steps seek at once.
        if (action != QAbstractSlider::SliderMove) {
            seekToSlider();
        }
    });
    connect(m_volume, &QSlider::valueChanged, this, [this](int percent) {
        if (!m_failed && m_requests.volume) {
            m_requests.volume(percent);
        }
    });

    host.installEventFilter(this);
    // Starts with the pause icon, matching showFor's unpaused state, and stays hidden until a
    // video is shown.
    showPlayIcon(false);
    hide();
}

VideoPanel::~VideoPanel() = default;

void VideoPanel::setTexts(const Texts& texts)
{
    m_texts = texts;
    m_volume->setToolTip(texts.volume);
    m_volumeIcon->setToolTip(texts.volume);
    m_surface->setToolTip(texts.fullScreen);
    // Redrawn so the play button's tooltip takes the new language at once.
    showPlayIcon(m_paused);
}

void VideoPanel::showFor(bool withPicture, const QString& caption)
{
    // Resets what a previous video or problem left behind: the failed flag, the duration, the
    // slider range, the enabled controls, the time text and the paused state.
    m_failed = false;
    m_duration = 0.0;
    m_position->setRange(0, 0);
    m_position->setEnabled(true);
    m_playButton->setEnabled(true);
    m_time->setText(timeText(0.0, 0.0));
    setPaused(false);
    m_surface->clearPicture();
    m_surface->setVisible(withPicture);
    m_problem->setText(caption);
    m_problem->setVisible(!withPicture);
    followHost();
    show();
    raise();
}

void VideoPanel::hidePanel()
{
    // Full screen is left first, so the top-level window gets back its earlier state and the panel
    // its host.
    setFullScreenShown(false);
    hide();
}

void VideoPanel::showProblem(const QString& text)
{
    setFullScreenShown(false);
    // The failed flag makes the play, seek and volume handlers ignore input.
    m_failed = true;
    m_surface->hide();
    m_problem->setText(text);
    m_problem->show();
    m_position->setEnabled(false);
    m_playButton->setEnabled(false);
    followHost();
    show();
    raise();
}

void VideoPanel::setTime(double position, double duration)
{
    m_duration = duration;
    m_time->setText(timeText(position, duration));
    // Both values become tenths, e.g. 93.44 s gives a range of 0 to 934. The range is set again on
    // each report in case the duration changes.
    m_position->setRange(0, static_cast<int>(std::lround(duration * sliderSteps)));
    // While the user holds the handle its place is not overwritten, so a drag is not pulled back
    // by playback reports.
    if (!m_position->isSliderDown()) {
        m_position->setValue(static_cast<int>(std::lround(position * sliderSteps)));
    }
}

void VideoPanel::setPaused(bool paused)
{
    m_paused = paused;
    showPlayIcon(paused);
}

void VideoPanel::showPlayIcon(bool paused)
{
    m_playButton->setIcon(style()->standardIcon(paused ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
    m_playButton->setToolTip(paused ? m_texts.play : m_texts.pause);
}

QString VideoPanel::timeText(double position, double duration)
{
    return clockText(position) + QStringLiteral(" / ") + clockText(duration);
}

void VideoPanel::setFullScreenShown(bool fullScreen)
{
    // Asking for the state already shown does nothing, which also keeps a null m_fullScreenHost
    // from being used when leaving.
    if (fullScreen == m_fullScreen) {
        return;
    }
    m_fullScreen = fullScreen;
    if (fullScreen) {
        // The panel moves onto the top-level window, which is watched for resizes only while full
        // screen. Whether that window was maximized is remembered so that leaving restores it to
        // the same state.
        m_fullScreenHost = m_host.window();
        m_hostWasMaximized = m_fullScreenHost->isMaximized();
        setParent(m_fullScreenHost);
        m_fullScreenHost->installEventFilter(this);
        m_fullScreenHost->showFullScreen();
        followHost();
        show();
        raise();
        // Focus goes to the panel so that Escape reaches keyPressEvent.
        setFocus();
        return;
    }
    m_fullScreenHost->removeEventFilter(this);
    if (m_hostWasMaximized) {
        m_fullScreenHost->showMaximized();
    } else {
        m_fullScreenHost->showNormal();
    }
    m_fullScreenHost = nullptr;
    setParent(&m_host);
    followHost();
    show();
    raise();
}

void VideoPanel::followHost()
{
    setGeometry(m_fullScreen ? m_fullScreenHost->rect() : m_host.rect());
}

bool VideoPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Resizes of the host, or of the top-level window while full screen, re-fit the panel and are
    // passed on. A double click on the surface is consumed after toggling full screen.
    if ((watched == &m_host || (m_fullScreen && watched == m_fullScreenHost)) &&
        event->type() == QEvent::Resize) {
        followHost();
    } else if (watched == m_surface && event->type() == QEvent::MouseButtonDblClick) {
        setFullScreenShown(!m_fullScreen);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void VideoPanel::keyPressEvent(QKeyEvent* event)
{
    // Escape only leaves full screen; outside full screen, and for every other key, the base class
    // handles it.
    if (event->key() == Qt::Key_Escape && m_fullScreen) {
        setFullScreenShown(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace lumidex::app
