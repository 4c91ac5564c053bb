/*
 * Formats the count against the first unit, largest first, that it reaches or exceeds, so 2^30
 * bytes reads "1.00 GB" rather than "1024.00 MB". Only printf's '.' is then swapped for the
 * caller's mark.
 */
#include "store/SizeText.h"

#include <cstdio>

namespace lumidex {

std::string sizeText(std::int64_t bytes, char decimalMark)
{
    struct Unit
    {
        std::int64_t size;
        const char* name;
    };
    constexpr Unit units[] = {{std::int64_t {1} << 40, "TB"},
                              {std::int64_t {1} << 30, "GB"},
                              {std::int64_t {1} << 20, "MB"},
                              {std::int64_t {1} << 10, "KB"}};
    char text[64];
    for (const Unit& unit : units) {
        // For 1536 bytes, TB, GB and MB are skipped and KB gives 1536/1024 = "1.50 KB", or "1,50
        // KB" with ','. A negative count fails every test and reaches the Bytes line.
        if (bytes >= unit.size) {
            std::snprintf(text, sizeof text, "%.2f %s",
                          static_cast<double>(bytes) / static_cast<double>(unit.size), unit.name);
            std::string written = text;
            // printf's own mark follows the C locale, which the program never changes.
            if (const std::size_t point = written.find('.'); point != std::string::npos) {
                written[point] = decimalMark;
            }
            return written;
        }
    }
    std::snprintf(text, sizeof text, "%lld Bytes", static_cast<long long>(bytes));
    return text;
}

} // namespace lumidex
