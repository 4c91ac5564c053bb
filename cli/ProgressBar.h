// A progress bar on standard error, drawn only when standard error is a terminal.
#pragma once

#include <cstdint>

namespace lumidex::cli {

class ProgressBar
{
public:
    ProgressBar();
    void show(std::int32_t percent);
    // Ends the bar's line, if one was drawn.
    void finish();

private:
    bool m_enabled;
    bool m_drawn = false;
};

} // namespace lumidex::cli
