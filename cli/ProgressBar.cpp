/*
 * Draws a 40-column bar on standard error and rewrites its line in place, but only when standard
 * error was a terminal at construction.
 */
#include "cli/ProgressBar.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace lumidex::cli {

ProgressBar::ProgressBar()
    : m_enabled(::isatty(STDERR_FILENO) == 1)
{ }

void ProgressBar::show(std::int32_t percent)
{
    if (!m_enabled) {
        return;
    }
    constexpr int width = 40;
    // For 50 percent, 50*40/100 gives 20 '#' cells and 20 spaces.
    const int filled = percent * width / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
                 std::string(width - filled, ' ').c_str(), percent);
    std::fflush(stderr);
    m_drawn = true;
}

void ProgressBar::finish()
{
    if (m_drawn) {
        std::fputc('\n', stderr);
        m_drawn = false;
    }
}

} // namespace lumidex::cli
