// Text helpers for UTF-8, the encoding of every text inside Lumidex's core.
#pragma once

#include <string>
#include <string_view>

namespace lumidex::platform {

// Returns the text with every byte sequence that is not valid UTF-8 replaced by U+FFFD, the
// way a conversion to wide text treats bad input. Valid text comes back unchanged.
std::string toValidUtf8(std::string_view text);

} // namespace lumidex::platform
