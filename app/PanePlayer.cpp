// Starting, driving and ending a player of the preview pane.
#include "app/PanePlayer.h"

#include <QProcess>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace lumidex::app {

namespace {

// A line of the player is short; a longer one is nobody's and is dropped, so that a player gone
// wrong cannot make us hold its output.
constexpr std::size_t longestLine = 256;
// A player asked to end has this long before it is killed; ours end in a few milliseconds.
constexpr int endGraceMs = 300;

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// "Time: 3.2 12.5": the position and the duration in seconds.
bool readTime(const std::string& values, double& position, double& duration)
{
    const char* begin = values.data();
    const char* end = begin + values.size();
    const auto first = std::from_chars(begin, end, position);
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != ' ') {
        return false;
    }
    const auto second = std::from_chars(first.ptr + 1, end, duration);
    return second.ec == std::errc() && second.ptr == end && std::isfinite(position) &&
        std::isfinite(duration) && position >= 0.0 && duration >= 0.0;
}

// "Frame: 640 360": a picture's width and height.
bool readSize(const std::string& values, int& width, int& height)
{
    const char* begin = values.data();
    const char* end = begin + values.size();
    const auto first = std::from_chars(begin, end, width);
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != ' ') {
        return false;
    }
    const auto second = std::from_chars(first.ptr + 1, end, height);
    return second.ec == std::errc() && second.ptr == end && width > 0 && height > 0;
}

} // namespace

PanePlayer::PanePlayer() = default;

PanePlayer::~PanePlayer()
{
    stop();
}

bool PanePlayer::isRunning() const
{
    return m_process != nullptr && m_process->state() != QProcess::NotRunning;
}

void PanePlayer::start(const QString& program, const QStringList& arguments, bool withPictures,
                       std::size_t frameCapacity)
{
    stop();
    m_pending.clear();
    m_droppingLine = false;
    m_playing = false;
    m_paused = false;
    m_failed = false;
    m_lackedSoundOutput = false;
    m_process = std::make_unique<QProcess>();
    QProcess* process = m_process.get();
    // Its notes go where ours go; only its standard output is read.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [this] { readOutput(); });
    QObject::connect(process, &QProcess::finished, process, [this](int code, QProcess::ExitStatus status) {
        finished(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            finished(false);
        }
    });
    QStringList playerArguments = arguments;
    if (withPictures) {
        if (!makeFrameBuffer(frameCapacity)) {
            finished(false);
            return;
        }
        // The buffer is closed on exec for every other child; only the player keeps it.
        const int frameFile = m_frameFile;
        process->setChildProcessModifier([frameFile] { fcntl(frameFile, F_SETFD, 0); });
        playerArguments.prepend(QString::number(frameFile));
        playerArguments.prepend(QStringLiteral("-frames"));
    }
    process->start(program, playerArguments, QIODevice::ReadWrite);
    m_processId = static_cast<int>(process->processId());
    // The surface may have been laid out before the player started.
    sendFrameSize();
}

bool PanePlayer::makeFrameBuffer(std::size_t capacity)
{
    const int file = memfd_create("lumidex-frames", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0) {
        return false;
    }
    void* mapped = MAP_FAILED;
    if (ftruncate(file, static_cast<off_t>(capacity)) == 0 &&
        fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0) {
        mapped = mmap(nullptr, capacity, PROT_READ, MAP_SHARED, file, 0);
    }
    if (mapped == MAP_FAILED) {
        close(file);
        return false;
    }
    m_frameFile = file;
    m_frames = static_cast<const unsigned char*>(mapped);
    m_frameCapacity = capacity;
    return true;
}

void PanePlayer::dropFrameBuffer()
{
    if (m_frames != nullptr) {
        munmap(const_cast<unsigned char*>(m_frames), m_frameCapacity);
        m_frames = nullptr;
        m_frameCapacity = 0;
    }
    if (m_frameFile >= 0) {
        close(m_frameFile);
        m_frameFile = -1;
    }
}

void PanePlayer::stop()
{
    if (!m_process) {
        return;
    }
    // No report of an end that we asked for.
    QObject::disconnect(m_process.get(), nullptr, nullptr, nullptr);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel();
        m_process->terminate();
        if (!m_process->waitForFinished(endGraceMs)) {
            m_process->kill();
            m_process->waitForFinished(-1);
        }
    }
    m_process.reset();
    m_processId = -1;
    dropFrameBuffer();
}

void PanePlayer::send(const std::string& command)
{
    if (isRunning()) {
        const std::string line = command + "\n";
        m_process->write(line.data(), static_cast<qint64>(line.size()));
    }
}

void PanePlayer::setPaused(bool paused)
{
    send(paused ? "pause yes" : "pause no");
}

void PanePlayer::seek(double seconds)
{
    if (std::isfinite(seconds) && seconds >= 0.0) {
        char line[64];
        std::snprintf(line, sizeof line, "seek %.1f", seconds);
        send(line);
    }
}

void PanePlayer::setVolume(int percent)
{
    send("volume " + std::to_string(std::clamp(percent, 0, 100)));
}

void PanePlayer::setFrameSize(int width, int height)
{
    if (width <= 0 || height <= 0 || (width == m_frameWidth && height == m_frameHeight)) {
        return;
    }
    m_frameWidth = width;
    m_frameHeight = height;
    sendFrameSize();
}

void PanePlayer::sendFrameSize()
{
    if (m_frames != nullptr && m_frameWidth > 0) {
        send("size " + std::to_string(m_frameWidth) + " " + std::to_string(m_frameHeight));
    }
}

void PanePlayer::takeFrame(const std::string& size)
{
    int width = 0;
    int height = 0;
    // A size that does not fit the buffer is no picture of ours; the player gets no answer.
    if (m_frames == nullptr || !readSize(size, width, height) ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 > m_frameCapacity) {
        return;
    }
    // Copied at once, so the player may draw the next picture while this one is shown. The
    // player leaves the fourth byte of each pixel 0; Qt's 32-bit RGB wants it 0xFF, or the picture
    // is taken for transparent wherever it is drawn onto a surface with alpha.
    static_assert(std::endian::native == std::endian::little,
                  "pixels are blue, green, red, unused in memory");
    QImage picture(width, height, QImage::Format_RGB32);
    const auto* source = reinterpret_cast<const std::uint32_t*>(m_frames);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
        const std::uint32_t* row = source + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            line[x] = row[x] | 0xFF000000U;
        }
    }
    send("shown");
    if (m_reports.frame) {
        m_reports.frame(picture);
    }
}

void PanePlayer::readOutput()
{
    const QByteArray bytes = m_process->readAllStandardOutput();
    for (const char letter : bytes) {
        if (letter == '\n') {
            if (!m_droppingLine) {
                readLine(m_pending);
            }
            m_pending.clear();
            m_droppingLine = false;
        } else if (m_pending.size() >= longestLine) {
            m_pending.clear();
            m_droppingLine = true;
        } else if (!m_droppingLine) {
            m_pending += letter;
        }
        // A report may have stopped the player.
        if (!m_process) {
            return;
        }
    }
}

void PanePlayer::readLine(const std::string& line)
{
    if (startsWith(line, "Error:")) {
        m_failed = true;
        // The player library's words when no audio device opens (tools/player/Playback.cpp
        // passes them on as they are).
        m_lackedSoundOutput = line.find("audio output initialization failed") != std::string::npos;
    } else if (line.find('%') != std::string::npos) {
        m_playing = true;
    } else if (startsWith(line, "Time: ")) {
        double position = 0.0;
        double duration = 0.0;
        if (readTime(line.substr(6), position, duration) && m_reports.time) {
            m_reports.time(position, duration);
        }
    } else if (line == "Paused: yes" || line == "Paused: no") {
        m_paused = line == "Paused: yes";
        if (m_reports.paused) {
            m_reports.paused(m_paused);
        }
    } else if (line == "Started" && m_reports.started) {
        m_reports.started();
    } else if (startsWith(line, "Frame: ")) {
        takeFrame(line.substr(7));
    }
}

void PanePlayer::finished(bool wellEnded)
{
    if (!m_process) {
        return;
    }
    // What it wrote before it ended counts.
    if (m_process->bytesAvailable() > 0) {
        readOutput();
    }
    const bool played = wellEnded && m_playing && !m_failed;
    // The process has been reaped by now (or never ran); the object goes once its signal is done.
    QObject::disconnect(m_process.get(), nullptr, nullptr, nullptr);
    m_process.release()->deleteLater();
    m_processId = -1;
    dropFrameBuffer();
    if (m_reports.ended) {
        m_reports.ended(played);
    }
}

} // namespace lumidex::app
