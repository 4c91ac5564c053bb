/*
 * Splits a second count into hours and minutes, minutes and seconds, or seconds alone.
 */
#include "export/DurationText.h"

namespace lumidex {

namespace {

std::string amount(std::int32_t count, const std::string& unit)
{
    return std::to_string(count) + " " + unit;
}

} // namespace

std::string durationText(std::int32_t seconds, const DurationUnits& units)
{
    if (seconds >= 3600) {
        // For 3725: 3725/3600 gives 1 hour, and 3725%3600 gives 125, which /60 gives 2 minutes, so
        // "1 Hour 2 Min". The seconds are dropped.
        return amount(seconds / 3600, units.hour) + " " + amount(seconds % 3600 / 60, units.minute);
    }
    if (seconds >= 60) {
        return amount(seconds / 60, units.minute) + " " + amount(seconds % 60, units.second);
    }
    return amount(seconds, units.second);
}

} // namespace lumidex
