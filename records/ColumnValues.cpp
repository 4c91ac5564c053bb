// Column conversions shared by every record reader.
#include "records/ColumnValues.h"

#include "platform/Text.h"

#include <limits>

namespace lumidex {

namespace {

bool isBlank(char character)
{
    return character == ' ' || (character >= '\t' && character <= '\r');
}

} // namespace

std::string columnText(const char* value)
{
    if (!value) {
        return {};
    }
    // Most column text is ASCII: one pass then finds its end and shows it valid (bytes 1 to 0x7F).
    const char* end = value;
    while (static_cast<unsigned char>(*end - 1) < 0x7F) {
        ++end;
    }
    if (*end == '\0') {
        return std::string(value, end);
    }
    return platform::toValidUtf8(value);
}

std::int64_t columnInteger64(const char* value)
{
    if (!value) {
        return 0;
    }
    const char* position = value;
    while (isBlank(*position)) {
        ++position;
    }
    bool negative = false;
    if (*position == '+' || *position == '-') {
        negative = *position == '-';
        ++position;
    }
    // Accumulate towards the sign so that the most negative value is reachable.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    std::int64_t magnitude = 0; // kept as a negative number
    for (; *position >= '0' && *position <= '9'; ++position) {
        const int digit = *position - '0';
        if (magnitude < (lowest + digit) / 10) {
            return negative ? lowest : highest;
        }
        magnitude = magnitude * 10 - digit;
    }
    if (negative) {
        return magnitude;
    }
    return magnitude == lowest ? highest : -magnitude;
}

std::int32_t columnInteger(const char* value)
{
    const std::int64_t wide = columnInteger64(value);
    if (wide > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (wide < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(wide);
}

std::size_t utf16Length(std::string_view text)
{
    std::size_t units = 0;
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1; // a four-byte sequence is a surrogate pair
        }
    }
    return units;
}

} // namespace lumidex
