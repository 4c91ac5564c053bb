// The small pictures of a conversation's picture attachments, decoded on a thread of their own so
// that scrolling never waits for a decoder. Only what rows on view ask for is decoded, the newest
// request first; requests that scrolled out of view while waiting give way to new ones, and at
// most `cachedPictures` pictures stay in memory (the least recently used go first). HEIC and AVIF
// files give their own small picture through media/; any other picture is read by Qt at the size
// it is shown. A picture that would take too much memory to decode is not read at all: a JPEG
// (decoded straight at a fraction of its size) above media::largestPicturePixels, any other above
// 24 megapixels.
#pragma once

#include <QImage>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

namespace lumidex::app {

// The picture at `path` no larger than `longestSide` on either side, turned upright; a null
// image when it cannot be read or is too large to decode. Any thread.
QImage decodeThumbnail(const std::string& path, int longestSide);

class ThumbnailLoader
{
public:
    static constexpr int longestSide = 160;
    // 160 by 160 pixels of 4 bytes: at most some 20 MiB of pictures.
    static constexpr std::size_t cachedPictures = 200;
    // A fast scroll through thousands of pictures asks for far more than can be decoded meanwhile.
    static constexpr std::size_t waitingRequests = 48;

    // Called on the loader's thread once the picture of `path` is known (decoded or not).
    using Ready = std::function<void(const std::string& path)>;

    explicit ThumbnailLoader(Ready ready);
    // Waits for the picture being decoded, if any; nothing is reported afterwards.
    ~ThumbnailLoader();
    ThumbnailLoader(const ThumbnailLoader&) = delete;
    ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

    // The picture of `path` when it is known: a null image for one that cannot be shown. Marks it
    // as recently used.
    std::optional<QImage> thumbnail(const std::string& path);
    // Asks for the picture of `path`, ahead of every request still waiting.
    void request(const std::string& path);
    // Forgets the requests still waiting (another conversation is on view).
    void dropRequests();

private:
    using Cache = std::list<std::pair<std::string, QImage>>;

    void work();
    void keep(const std::string& path, QImage picture);

    Ready m_ready;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::string> m_waiting; // newest first
    Cache m_cache;                     // most recently used first
    std::unordered_map<std::string, Cache::iterator> m_cached;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace lumidex::app
