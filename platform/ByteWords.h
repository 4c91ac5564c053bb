// Scans of short texts eight bytes at a time, for texts that most often hold none of the bytes
// looked for: a word of eight bytes is loaded and tested with a few arithmetic steps in place of
// a look-up and a branch for each byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace lumidex::bytewords {

constexpr std::uint64_t inEveryByte(std::uint8_t byte)
{
    return 0x0101010101010101u * byte;
}

constexpr std::uint64_t topBits = inEveryByte(0x80);

constexpr bool hasZeroByte(std::uint64_t word)
{
    return ((word - inEveryByte(0x01)) & ~word & topBits) != 0;
}

// Whether a byte of `word` is below `limit` (at most 0x80).
constexpr bool hasByteBelow(std::uint64_t word, std::uint8_t limit)
{
    return ((word - inEveryByte(limit)) & ~word & topBits) != 0;
}

// The bytes of `word` above `low` and below `high` (low below 0x80, high at most 0x80), each as
// its top bit. Exact for every byte: the arithmetic runs on the low seven bits, so no borrow or
// carry crosses into the next byte.
constexpr std::uint64_t bytesBetween(std::uint64_t word, std::uint8_t low, std::uint8_t high)
{
    const std::uint64_t sevenBits = word & inEveryByte(0x7F);
    return (inEveryByte(static_cast<std::uint8_t>(0x7F + high)) - sevenBits) & ~word &
        (sevenBits + inEveryByte(static_cast<std::uint8_t>(0x7F - low))) & topBits;
}

// Whether eight bytes hold one that HTML escaping replaces: '"' and '&' (0x22, 0x26) are the
// bytes that give 0x26 with bit 2 set, '<' and '>' (0x3C, 0x3E) those that give 0x3E with bit 1
// set.
constexpr bool holdsHtmlSpecial(std::uint64_t word)
{
    return hasZeroByte((word | inEveryByte(0x04)) ^ inEveryByte(0x26)) ||
        hasZeroByte((word | inEveryByte(0x02)) ^ inEveryByte(0x3E));
}

// The results of `test` for the words that cover `text`, or-ed together: each eight bytes, the
// last word overlapping the one before, and a text shorter than a word filled up with `filler`,
// a byte the test does not look for. The order of the bytes in a word does not matter to the
// tests here, which ask about any byte.
template <typename Test>
unsigned orOverWords(std::string_view text, char filler, Test test)
{
    std::uint64_t word = inEveryByte(static_cast<std::uint8_t>(filler));
    if (text.size() < sizeof word) {
        if (!text.empty()) {
            std::memcpy(&word, text.data(), text.size());
        }
        return test(word);
    }
    unsigned found = 0;
    for (std::size_t at = 0; at + sizeof word < text.size(); at += sizeof word) {
        std::memcpy(&word, text.data() + at, sizeof word);
        found |= test(word);
    }
    std::memcpy(&word, text.data() + text.size() - sizeof word, sizeof word);
    return found | test(word);
}

} // namespace lumidex::bytewords
