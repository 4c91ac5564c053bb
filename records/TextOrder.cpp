// Case-insensitive comparison of UTF-8 text in UTF-16 code unit order.
#include "records/TextOrder.h"

#include <algorithm>

namespace lumidex {

namespace {

unsigned char foldedByte(char character)
{
    const auto byte = static_cast<unsigned char>(character);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

// Rank of a byte at the first difference. Both texts agree up to there, so both bytes are lead
// bytes (or both continuation bytes of equal leads). UTF-8 byte order is code point order; in
// UTF-16 the surrogate pairs of U+10000 and above (lead bytes F0 to F4) sort before U+E000 to
// U+FFFF (lead bytes EE and EF), so those two groups swap places.
unsigned rank(unsigned char byte)
{
    if (byte == 0xEE || byte == 0xEF) {
        return byte + 0x10u; // above F4
    }
    return byte;
}

} // namespace

int compareIgnoringCase(std::string_view left, std::string_view right)
{
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t index = 0; index < common; ++index) {
        const unsigned char leftByte = foldedByte(left[index]);
        const unsigned char rightByte = foldedByte(right[index]);
        if (leftByte != rightByte) {
            return rank(leftByte) < rank(rightByte) ? -1 : 1;
        }
    }
    if (left.size() == right.size()) {
        return 0;
    }
    return left.size() < right.size() ? -1 : 1;
}

} // namespace lumidex
