// Text helpers for UTF-8, the encoding of every text inside Lumidex's core.
#pragma once

#include <string>
#include <string_view>

namespace lumidex::platform {

// Returns the text with every byte sequence that is not valid UTF-8 replaced by U+FFFD, the
// way a conversion to wide text treats bad input. Valid text comes back unchanged.
std::string toValidUtf8(std::string_view text);

// The number of UTF-16 code units the text would take as wide text: characters outside the
// Basic Multilingual Plane count twice. Bytes that are not valid UTF-8 count one unit each, as
// their replacement character would.
std::size_t utf16Length(std::string_view text);

} // namespace lumidex::platform
