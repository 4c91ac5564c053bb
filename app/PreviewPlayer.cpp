// Starting, watching and ending a preview player.
#include "app/PreviewPlayer.h"

namespace lumidex::app {

namespace {

// How long one wait for output lasts: a stop is noticed within it.
constexpr int pollMs = 20;

} // namespace

PreviewPlayer::~PreviewPlayer()
{
    stop();
}

std::int32_t PreviewPlayer::start(const std::string& program, const std::vector<std::string>& arguments,
                                  NotPlaying notPlaying)
{
    stop();
    m_stopRequested = false;
    m_playing = false;
    m_ended = false;
    m_child = std::make_unique<platform::ChildProcess>();
    if (const std::int32_t error = m_child->start(program, arguments, std::string()); error != 0) {
        m_child.reset();
        return error;
    }
    m_thread = std::thread([this, notPlaying = std::move(notPlaying)] { watch(notPlaying); });
    return 0;
}

void PreviewPlayer::watch(NotPlaying notPlaying)
{
    std::string output;
    bool open = true;
    while (open && !m_stopRequested.load()) {
        output.clear();
        open = m_child->readOutput(output, pollMs);
        if (output.find('%') != std::string::npos) {
            m_playing = true;
        }
    }
    m_ended = !open;
    if (!open && !m_playing.load() && notPlaying) {
        notPlaying();
    }
}

void PreviewPlayer::stop()
{
    if (m_thread.joinable()) {
        m_stopRequested = true;
        m_thread.join();
    }
    if (m_child) {
        m_child->endNow(200);
        m_child.reset();
    }
}

} // namespace lumidex::app
