// Blobs through sqlite3_exec: it hands every column over as C text, which would end at a blob's
// first zero byte, so readers select hex(<blob>) and restore the bytes here.
#pragma once

#include <string>
#include <string_view>

namespace lumidex {

// `digits` (pairs of upper- or lower-case hex digits, as SQLite's hex() writes them) as bytes
// into `bytes`. Returns false for an odd count or any other character; `bytes` is then
// unspecified.
bool bytesOfHex(std::string_view digits, std::string& bytes);

} // namespace lumidex
