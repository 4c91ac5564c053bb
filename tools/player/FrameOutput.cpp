// Drawing the player's pictures into the shared frame buffer.
#include "tools/player/FrameOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mpv/client.h>
#include <mpv/render.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace lumidex::player {

namespace {

constexpr std::size_t bytesPerPixel = 4;
// One 64 by 64 picture at 4 bytes a pixel, 16384 bytes; open refuses any smaller file.
constexpr std::size_t smallestCapacity = 64 * 64 * bytesPerPixel;
// The pane's surface is never larger than a screen; a bigger file is not ours.
constexpr std::size_t largestCapacity = std::size_t(8192) * 8192 * bytesPerPixel;

} // namespace

// The buffer's capacity is the file's size at this call, and the whole file is mapped shared, so
// pixels written here are the ones the pane reads.
std::unique_ptr<FrameOutput> FrameOutput::open(int descriptor)
{
    struct stat status
    { };
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size < static_cast<off_t>(smallestCapacity) ||
        static_cast<std::size_t>(status.st_size) > largestCapacity) {
        return nullptr;
    }
    const auto capacity = static_cast<std::size_t>(status.st_size);
    void* pixels = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (pixels == MAP_FAILED) {
        return nullptr;
    }
    // The constructor is private, so a FrameOutput exists only with a live mapping.
    return std::unique_ptr<FrameOutput>(new FrameOutput(static_cast<unsigned char*>(pixels), capacity));
}

FrameOutput::~FrameOutput()
{
    // Only attach starts the thread. It is stopped and joined before the render context is freed,
    // because it may be inside a render call.
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_one();
        m_thread.join();
    }
    // The drawing context goes before the library handle (the caller destroys that after us).
    if (m_context != nullptr) {
        mpv_render_context_free(m_context);
    }
    munmap(m_pixels, m_capacity);
}

bool FrameOutput::attach(mpv_handle* handle)
{
    char software[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param parameters[] = {
        {MPV_RENDER_PARAM_API_TYPE, software},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&m_context, handle, parameters) < 0) {
        m_context = nullptr;
        return false;
    }
    // A callback arriving before the thread first waits only sets m_libraryCalled, which the
    // wait's predicate sees, so no picture is lost.
    mpv_render_context_set_update_callback(m_context, &FrameOutput::libraryHasPicture, this);
    m_thread = std::thread([this] { drawPictures(); });
    return true;
}

// Runs on the library's threads. It only sets a flag, and the library's update is then asked for
// on the drawing thread.
void FrameOutput::libraryHasPicture(void* output)
{
    auto* self = static_cast<FrameOutput*>(output);
    {
        const std::lock_guard lock(self->m_mutex);
        self->m_libraryCalled = true;
    }
    self->m_changed.notify_one();
}

void FrameOutput::setSize(int width, int height)
{
    if (width < 1 || height < 1) {
        return;
    }
    // Computed in double, so width times height cannot overflow int. For example, 16384 bytes
    // leave room for 4096 pixels; 128 by 128 asks 16384, the scale is 0.5, and the size becomes 64
    // by 64.
    const double pixels = static_cast<double>(width) * height;
    const double room = static_cast<double>(m_capacity / bytesPerPixel);
    if (pixels > room) {
        const double scale = std::sqrt(room / pixels);
        width = std::max(1, static_cast<int>(width * scale));
        height = std::max(1, static_cast<int>(height * scale));
    }
    {
        const std::lock_guard lock(m_mutex);
        // An unchanged size wakes nothing and draws nothing again.
        if (width == m_width && height == m_height) {
            return;
        }
        m_width = width;
        m_height = height;
        // A paused video shows its picture at the new size too.
        m_sizeChanged = true;
    }
    m_changed.notify_one();
}

void FrameOutput::frameTaken()
{
    {
        const std::lock_guard lock(m_mutex);
        m_waitingForPane = false;
    }
    m_changed.notify_one();
}

void FrameOutput::drawPictures()
{
    bool due = false;
    std::unique_lock lock(m_mutex);
    while (true) {
        // `due` is copied into the predicate on each pass, so it holds its value across waits
        // while the pane still holds the last picture.
        m_changed.wait(lock, [this, due] {
            return m_stopping || m_libraryCalled ||
                ((due || m_sizeChanged) && !m_waitingForPane && m_width > 0);
        });
        if (m_stopping) {
            return;
        }
        const bool libraryCalled = m_libraryCalled;
        m_libraryCalled = false;
        lock.unlock();
        // Called without the lock, so libraryHasPicture can set its flag meanwhile and the next
        // wait will see it.
        if (libraryCalled && (mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME) != 0) {
            due = true;
        }
        lock.lock();
        // Checked again after relocking: frameTaken or setSize may have run while unlocked. A
        // picture kept due is drawn once the pane answers.
        if ((!due && !m_sizeChanged) || m_waitingForPane || m_width == 0) {
            continue;
        }
        // The size is copied under the lock, so the picture drawn and the "Frame:" line always
        // agree even if setSize runs during the render.
        int size[] = {m_width, m_height};
        m_sizeChanged = false;
        lock.unlock();
        char format[] = "bgr0";
        std::size_t stride = static_cast<std::size_t>(size[0]) * bytesPerPixel;
        mpv_render_param parameters[] = {
            {MPV_RENDER_PARAM_SW_SIZE, size},      {MPV_RENDER_PARAM_SW_FORMAT, format},
            {MPV_RENDER_PARAM_SW_STRIDE, &stride}, {MPV_RENDER_PARAM_SW_POINTER, m_pixels},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        // On a failed render the picture is dropped: no "Frame:" line, and the pane is not waited
        // for.
        const bool drawn = mpv_render_context_render(m_context, parameters) >= 0;
        due = false;
        lock.lock();
        if (drawn) {
            m_waitingForPane = true;
            // One call writes the whole line: the main thread's lines never cut into it.
            std::printf("Frame: %d %d\n", size[0], size[1]);
            std::fflush(stdout);
        }
    }
}

} // namespace lumidex::player
