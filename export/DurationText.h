// Call durations as people read them.
#pragma once

#include <cstdint>
#include <string>

namespace lumidex {

// The words after the numbers; English by default, as the recover writers' files keep them.
struct DurationUnits
{
    std::string hour = "Hour";
    std::string minute = "Min";
    std::string second = "Sec";
};

// 3600 seconds or more: "%d Hour %d Min"; 60 to 3599: "%d Min %d Sec"; below: "%d Sec", with the
// words of `units`.
std::string durationText(std::int32_t seconds, const DurationUnits& units = {});

} // namespace lumidex
