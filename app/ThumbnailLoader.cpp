// One thread for the life of the conversation pane; a decoding cannot be interrupted, so a
// request is only passed over before it starts.
#include "app/ThumbnailLoader.h"

#include "media/HeifPicture.h"
#include "platform/ResultCodes.h"

#include <QImageReader>

#include <algorithm>

namespace lumidex::app {

namespace {

// The largest picture decoded whole to be made small (a HEIF one without a thumbnail of its own,
// any other but a JPEG): 24 megapixels, some 100 MiB while it is decoded.
constexpr std::uint64_t largestWholePixels = 24'000'000;

QImage heifThumbnail(const std::string& path, int longestSide)
{
    media::Picture picture;
    if (media::decodeHeif(path, media::PicturePart::Thumbnail, picture) != result::Success) {
        return {};
    }
    // A thumbnail much smaller than the tile would show blurred: the picture itself then, when it
    // is no larger than a phone's photo.
    int width = 0;
    int height = 0;
    if (std::max(picture.width, picture.height) < longestSide / 2 &&
        media::heifSize(path, width, height) == result::Success &&
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= largestWholePixels) {
        media::Picture primary;
        if (media::decodeHeif(path, media::PicturePart::Primary, primary) == result::Success) {
            picture = std::move(primary);
        }
    }
    const QImage wrapped(picture.rgba.data(), picture.width, picture.height, picture.width * 4,
                         QImage::Format_RGBA8888);
    return wrapped.copy(); // the pixels go with `picture`
}

QImage qtThumbnail(const std::string& path, int longestSide)
{
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // JPEG decodes straight at a fraction of its size; other formats are decoded whole first.
    const std::uint64_t largest =
        reader.format() == "jpeg" ? media::largestPicturePixels : largestWholePixels;
    if (!size.isValid() || size.isEmpty() ||
        static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) > largest) {
        return {};
    }
    if (size.width() > longestSide || size.height() > longestSide) {
        reader.setScaledSize(size.scaled(longestSide, longestSide, Qt::KeepAspectRatio));
    }
    return reader.read();
}

} // namespace

QImage decodeThumbnail(const std::string& path, int longestSide)
{
    QImage picture =
        media::isHeifFile(path) ? heifThumbnail(path, longestSide) : qtThumbnail(path, longestSide);
    if (picture.width() > longestSide || picture.height() > longestSide) {
        picture = picture.scaled(longestSide, longestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return picture;
}

ThumbnailLoader::ThumbnailLoader(Ready ready)
    : m_ready(std::move(ready))
    , m_thread([this] { work(); })
{ }

ThumbnailLoader::~ThumbnailLoader()
{
    {
        std::lock_guard lock(m_lock);
        m_ending = true;
        m_waiting.clear();
    }
    m_wake.notify_one();
    m_thread.join();
}

std::optional<QImage> ThumbnailLoader::thumbnail(const std::string& path)
{
    std::lock_guard lock(m_lock);
    const auto found = m_cached.find(path);
    if (found == m_cached.end()) {
        return std::nullopt;
    }
    m_cache.splice(m_cache.begin(), m_cache, found->second);
    return found->second->second;
}

void ThumbnailLoader::request(const std::string& path)
{
    {
        std::lock_guard lock(m_lock);
        if (m_cached.count(path) != 0) {
            return;
        }
        const auto waiting = std::find(m_waiting.begin(), m_waiting.end(), path);
        if (waiting != m_waiting.end()) {
            m_waiting.erase(waiting);
        }
        m_waiting.push_front(path);
        if (m_waiting.size() > waitingRequests) {
            m_waiting.pop_back();
        }
    }
    m_wake.notify_one();
}

void ThumbnailLoader::dropRequests()
{
    std::lock_guard lock(m_lock);
    m_waiting.clear();
}

void ThumbnailLoader::keep(const std::string& path, QImage picture)
{
    std::lock_guard lock(m_lock);
    if (m_cached.count(path) != 0) {
        return;
    }
    m_cache.emplace_front(path, std::move(picture));
    m_cached.emplace(path, m_cache.begin());
    if (m_cache.size() > cachedPictures) {
        m_cached.erase(m_cache.back().first);
        m_cache.pop_back();
    }
}

void ThumbnailLoader::work()
{
    for (;;) {
        std::string path;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_ending || !m_waiting.empty(); });
            if (m_ending) {
                return;
            }
            path = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        keep(path, decodeThumbnail(path, longestSide));
        {
            std::lock_guard lock(m_lock);
            if (m_ending) {
                return;
            }
        }
        m_ready(path);
    }
}

} // namespace lumidex::app
