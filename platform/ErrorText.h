// The system's message text for an error code, as recover shows it beside a failed item.
#pragma once

#include <cstdint>
#include <string>

namespace lumidex::platform {

// English text for a result code: the system's text for its own error codes, and a text of
// ours for the program's codes that are not system codes (87: a file or folder that cannot be
// opened). Unknown codes read "Error N".
std::string errorText(std::int32_t code);

} // namespace lumidex::platform
