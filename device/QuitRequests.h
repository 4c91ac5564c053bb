// The process-wide stop counter of a running device backup: a value above zero asks the backup
// loop to stop at its next poll. The scan's Stop and the device watch raise it.
#pragma once

#include <atomic>
#include <cstdint>

namespace lumidex {

std::atomic<std::int32_t>& quitRequests();

} // namespace lumidex
