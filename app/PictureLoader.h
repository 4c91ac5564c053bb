// Decodes the preview's HEIF pictures (HEIC, AVIF) on a thread of its own, so that a large photo
// never holds the window: first the small picture the file keeps for lists, which is on view at
// once, then the picture itself. Only the newest request is worked on; one asked for meanwhile
// replaces the one waiting, and the full picture of a request that a newer one replaced is not
// decoded at all.
#pragma once

#include "media/HeifPicture.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace lumidex::app {

class PictureLoader
{
public:
    // Called on the loader's thread for each picture of a request: its number, the pixels (empty
    // on failure), the decoder's result, whether more of this request follows, and the width
    // of the picture itself (0 when unknown), which a thumbnail stands in for.
    using Delivery = std::function<void(long long number, media::Picture picture, std::int32_t result,
                                        bool final, int pictureWidth)>;

    explicit PictureLoader(Delivery deliver);
    // Waits for the picture being decoded, if any; nothing is delivered afterwards.
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    // Decodes the HEIF file at `path` for request `number`.
    void load(std::string path, long long number);
    // Forgets the request that waits; the one being decoded still delivers.
    void cancel();

private:
    struct Request
    {
        std::string path;
        long long number = 0;
    };

    void work();
    bool replaced(long long number);

    Delivery m_deliver;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::optional<Request> m_waiting;
    long long m_newest = 0;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace lumidex::app
