// One thread for the life of the pane: decoding cannot be interrupted, so a request is never
// abandoned half way, only passed over before its next part.
#include "app/PictureLoader.h"

#include "platform/ResultCodes.h"

namespace lumidex::app {

PictureLoader::PictureLoader(Delivery deliver)
    : m_deliver(std::move(deliver))
    , m_thread([this] { work(); })
{ }

PictureLoader::~PictureLoader()
{
    {
        std::lock_guard lock(m_lock);
        m_ending = true;
        m_waiting.reset();
    }
    m_wake.notify_one();
    m_thread.join();
}

void PictureLoader::load(std::string path, long long number)
{
    {
        std::lock_guard lock(m_lock);
        m_waiting = Request {std::move(path), number};
        m_newest = number;
    }
    m_wake.notify_one();
}

void PictureLoader::cancel()
{
    std::lock_guard lock(m_lock);
    m_waiting.reset();
    ++m_newest;
}

bool PictureLoader::replaced(long long number)
{
    std::lock_guard lock(m_lock);
    return m_ending || m_newest != number;
}

void PictureLoader::work()
{
    for (;;) {
        Request request;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_ending || m_waiting.has_value(); });
            if (m_ending) {
                return;
            }
            request = std::move(*m_waiting);
            m_waiting.reset();
        }
        media::Picture thumbnail;
        const std::int32_t thumbnailResult =
            media::decodeHeif(request.path, media::PicturePart::Thumbnail, thumbnail);
        if (thumbnailResult == result::Success) {
            int width = 0;
            int height = 0;
            // A file without a thumbnail gave its picture itself: that is the whole request.
            const bool sized = media::heifSize(request.path, width, height) == result::Success;
            const bool wasWhole = sized && width == thumbnail.width && height == thumbnail.height;
            if (replaced(request.number)) {
                continue;
            }
            m_deliver(request.number, std::move(thumbnail), thumbnailResult, wasWhole, sized ? width : 0);
            if (wasWhole || replaced(request.number)) {
                continue;
            }
        }
        // The picture itself, also when a damaged thumbnail could not be decoded.
        media::Picture picture;
        const std::int32_t pictureResult =
            media::decodeHeif(request.path, media::PicturePart::Primary, picture);
        if (!replaced(request.number)) {
            const int width = picture.width;
            m_deliver(request.number, std::move(picture), pictureResult, true, width);
        }
    }
}

} // namespace lumidex::app
