#include "records/HexBytes.h"

#include <array>
#include <cstdint>

namespace lumidex {

namespace {

// The value of each byte as a hex digit, or 16 for a byte that is none; a table, because a
// blob passes through here twice its size in digits.
constexpr std::array<std::uint8_t, 256> hexDigitValues = [] {
    std::array<std::uint8_t, 256> values {};
    values.fill(16);
    for (int digit = 0; digit < 10; ++digit) {
        values['0' + digit] = static_cast<std::uint8_t>(digit);
    }
    for (int digit = 0; digit < 6; ++digit) {
        values['A' + digit] = static_cast<std::uint8_t>(10 + digit);
        values['a' + digit] = static_cast<std::uint8_t>(10 + digit);
    }
    return values;
}();

} // namespace

bool bytesOfHex(std::string_view digits, std::string& bytes)
{
    if (digits.size() % 2 != 0) {
        return false;
    }
    bytes.resize(digits.size() / 2);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        const std::uint8_t high = hexDigitValues[static_cast<unsigned char>(digits[2 * index])];
        const std::uint8_t low = hexDigitValues[static_cast<unsigned char>(digits[2 * index + 1])];
        if ((high | low) > 15) {
            return false;
        }
        bytes[index] = static_cast<char>(high << 4 | low);
    }
    return true;
}

} // namespace lumidex
