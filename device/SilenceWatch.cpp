// The process-wide silence limit of device backups.
#include "device/SilenceWatch.h"

#include <atomic>

namespace lumidex {

namespace {

std::atomic<std::chrono::milliseconds::rep>& silenceLimit()
{
    static std::atomic<std::chrono::milliseconds::rep> limit {130000};
    return limit;
}

} // namespace

std::chrono::milliseconds deviceSilenceLimit()
{
    return std::chrono::milliseconds(silenceLimit().load());
}

void setDeviceSilenceLimit(std::chrono::milliseconds limit)
{
    silenceLimit() = limit.count();
}

} // namespace lumidex
