// Byte counts as people read them: "1.50 KB", "1023 Bytes".
#pragma once

#include <cstdint>
#include <string>

namespace lumidex {

// From 2^40 "%.2f TB", from 2^30 "%.2f GB", from 2^20 "%.2f MB", from 1024 "%.2f KB", below
// "%d Bytes"; a negative count is written in Bytes. `decimalMark` stands before the decimals
// (',' in German).
std::string sizeText(std::int64_t bytes, char decimalMark = '.');

} // namespace lumidex
