// The picture of a video player driven by the preview pane goes into a frame buffer that the pane
// shares with it: a sealed memory file handed over by descriptor ("-frames N"). The player library
// draws each new picture there in software at the size the pane asks for ("size W H"), top-down,
// 4 bytes a pixel in the order blue, green, red, unused, rows of exactly W * 4 bytes. The player
// then says "Frame: W H" and draws the next picture only once the pane has answered "shown".
// The pane shows the picture in its own widget, so it works on every display and the decoder
// stays in a process of its own. The pictures are drawn on a thread of their own: the library
// may wait for a picture to be drawn while the player's main thread waits for the library, and
// it asks that its drawing never depend on a thread that calls the rest of its functions.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

struct mpv_handle;
struct mpv_render_context;

namespace lumidex::player {

class FrameOutput
{
public:
    // Maps the memory file `descriptor`. Returns nothing when it is no memory file, is too small
    // for one picture of 64 by 64, or cannot be mapped.
    static std::unique_ptr<FrameOutput> open(int descriptor);
    ~FrameOutput();
    FrameOutput(const FrameOutput&) = delete;
    FrameOutput& operator=(const FrameOutput&) = delete;

    // Makes the library draw into the buffer and starts the drawing thread; after the library's
    // start, before the file is loaded (the library's video output must be "libmpv"). Returns
    // false when the library refuses.
    bool attach(mpv_handle* handle);

    // The size the pane asks for, reduced (keeping its shape) until it fits the buffer.
    void setSize(int width, int height);
    // The pane has taken the last picture.
    void frameTaken();

private:
    FrameOutput(unsigned char* pixels, std::size_t capacity)
        : m_pixels(pixels)
        , m_capacity(capacity)
    { }

    static void libraryHasPicture(void* output);
    // The drawing thread: draws each picture that is due once the pane has taken the last one
    // and a size is known.
    void drawPictures();

    unsigned char* m_pixels;
    std::size_t m_capacity;
    mpv_render_context* m_context = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex:
    int m_width = 0;
    int m_height = 0;
    bool m_waitingForPane = false;
    bool m_sizeChanged = false;
    bool m_libraryCalled = false;
    bool m_stopping = false;
};

} // namespace lumidex::player
