/*
 * Hands out one stop counter, set to zero on first use and shared process-wide.
 */
#include "device/QuitRequests.h"

namespace lumidex {

std::atomic<std::int32_t>& quitRequests()
{
    static std::atomic<std::int32_t> counter {0};
    return counter;
}

} // namespace lumidex
