// The GIF button on QMovie, fed from the skin package's bytes.
#include "toolkit/CButtonGifUI.h"

#include "toolkit/AttributeValues.h"
#include "toolkit/GuiThread.h"
#include "toolkit/SkinPackage.h"

#include <QPainter>

#include <cstdio>

namespace lumidex::toolkit {

CButtonGifUI::CButtonGifUI(QWidget* parent)
    : ButtonUI(parent)
{
    // This replaces the pointing-hand cursor that ButtonUI sets.
    setCursor(Qt::ArrowCursor);
}

CButtonGifUI::~CButtonGifUI() = default;

bool CButtonGifUI::applyAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("gif") || name == QLatin1String("gifimage")) {
        // Returns true even when loading fails; load reports the problem on stderr instead.
        load(value);
        return true;
    }
    if (name == QLatin1String("autoplay")) {
        const std::optional<bool> autoPlay = parseBool(value);
        // An unreadable value turns autoplay off and returns false.
        m_autoPlay = autoPlay.value_or(false);
        if (m_autoPlay && m_movie) {
            m_movie->start();
        }
        return autoPlay.has_value();
    }
    return ButtonUI::applyAttribute(name, value);
}

void CButtonGifUI::load(const QString& file)
{
    // Read before the old movie is dropped, so replacing a playing animation keeps it playing.
    const bool wasPlaying = isPlaying();
    // The movie reads from the buffer, so it is destroyed first. A buffer freed earlier would
    // leave the movie reading a dead device.
    m_movie.reset();
    m_buffer.reset();
    m_file = file;
    const std::optional<QByteArray> bytes = SkinPackage::embedded().read(file);
    if (!bytes) {
        std::fprintf(stderr, "skin: animation '%s' is not in the skin package\n", qUtf8Printable(file));
        update();
        return;
    }
    // The bytes are kept in a member because the QBuffer reads m_bytes in place; they must outlive
    // the buffer and the movie.
    m_bytes = *bytes;
    m_buffer = std::make_unique<QBuffer>(&m_bytes);
    m_buffer->open(QIODevice::ReadOnly);
    m_movie = std::make_unique<QMovie>(m_buffer.get(), QByteArray("gif"));
    // On bad data both objects are released, so paintContent draws only the base button.
    if (!m_movie->isValid()) {
        std::fprintf(stderr, "skin: '%s' is not a GIF animation\n", qUtf8Printable(file));
        m_movie.reset();
        m_buffer.reset();
        update();
        return;
    }
    m_movie->setCacheMode(QMovie::CacheAll);
    QObject::connect(m_movie.get(), &QMovie::frameChanged, this, [this] { update(); });
    // The first frame is shown at once, even when the movie is not started.
    m_movie->jumpToFrame(0);
    if (wasPlaying || m_autoPlay) {
        m_movie->start();
    }
    update();
}

void CButtonGifUI::setGif(const QString& file)
{
    runOnGuiThread(*this, [this, file] { load(file); });
}

void CButtonGifUI::play()
{
    runOnGuiThread(*this, [this] {
        if (m_movie && m_movie->state() != QMovie::Running) {
            m_movie->start();
        }
    });
}

void CButtonGifUI::stop()
{
    runOnGuiThread(*this, [this] {
        if (m_movie) {
            // Pausing keeps the current frame on screen rather than clearing it.
            m_movie->setPaused(true);
        }
    });
}

bool CButtonGifUI::isPlaying() const
{
    return m_movie && m_movie->state() == QMovie::Running;
}

int CButtonGifUI::frameCount() const
{
    return m_movie ? m_movie->frameCount() : 0;
}

void CButtonGifUI::paintContent(QPainter& painter)
{
    if (m_movie) {
        const QImage frame = m_movie->currentImage();
        if (!frame.isNull()) {
            QSize shown = frame.size();
            // Large frames are only shrunk, never enlarged, keeping their aspect ratio. Example: a
            // 200x100 frame in a 100x100 button becomes 100x50 and is centred at y 25.
            if (shown.width() > width() || shown.height() > height()) {
                shown.scale(size(), Qt::KeepAspectRatio);
            }
            const QRect where(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(where, frame);
        }
    }
    // The base content is drawn after the frame, so it appears over the animation.
    ButtonUI::paintContent(painter);
}

} // namespace lumidex::toolkit
