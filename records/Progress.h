// The progress callbacks that readers, data sources and copy operations report through.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lumidex {

// Receives a progress value (0 to 100). Answers 0 to go on; any other value stops the running
// operation, and that value becomes the operation's result. The caller's own state (the
// "user value" of the report) is captured by the callable.
using ProgressCallback = std::function<std::int32_t(std::int32_t progress)>;

// The form used by copies: percent done, the error of the last chunk (0 or a system code) and
// the destination path. The answer works as for ProgressCallback and replaces the error.
using CopyProgressCallback =
    std::function<std::int32_t(std::int32_t percent, std::int32_t error, const std::string& destination)>;

} // namespace lumidex
