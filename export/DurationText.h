// Call durations as people read them.
#pragma once

#include <cstdint>
#include <string>

namespace lumidex {

// 3600 seconds or more: "%d Hour %d Min"; 60 to 3599: "%d Min %d Sec"; below: "%d Sec".
std::string durationText(std::int32_t seconds);

} // namespace lumidex
