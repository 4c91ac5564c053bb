// Case-insensitive comparison of UTF-8 text in UTF-16 code unit order.
#include "records/TextOrder.h"

#include <algorithm>
#include <cstdint>

namespace lumidex {

namespace {

// The weight of one byte. ASCII capitals fold to small letters. UTF-8 byte order is code point
// order, but in UTF-16 the surrogate pairs of U+10000 and above (lead bytes F0 to F4) sort
// before U+E000 to U+FFFF (lead bytes EE and EF), so those lead bytes trade places. Where two
// valid texts first differ, both bytes are lead bytes or both continue equal leads, so
// weighing bytes one by one gives the UTF-16 order.
unsigned char weight(char character)
{
    const auto byte = static_cast<unsigned char>(character);
    if (byte >= 'A' && byte <= 'Z') {
        return static_cast<unsigned char>(byte + ('a' - 'A'));
    }
    if (byte >= 0xF0 && byte <= 0xF4) {
        return static_cast<unsigned char>(byte - 2);
    }
    if (byte == 0xEE || byte == 0xEF) {
        return static_cast<unsigned char>(byte + 5);
    }
    return byte;
}

// The first 16 weights of a key, big-endian in two words, short keys padded with zero weights,
// so that comparing the words orders keys that differ in those bytes as compareIgnoringCase does.
struct PackedKey
{
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::string_view text;
    std::size_t position = 0;
};

PackedKey pack(std::string_view text, std::size_t position)
{
    PackedKey key;
    key.text = text;
    key.position = position;
    for (std::size_t index = 0; index < 16; ++index) {
        const std::uint64_t value = index < text.size() ? weight(text[index]) : 0;
        std::uint64_t& word = index < 8 ? key.high : key.low;
        word = (word << 8) | value;
    }
    return key;
}

} // namespace

int compareIgnoringCase(std::string_view left, std::string_view right)
{
    const std::size_t common = std::min(left.size(), right.size());
    // Equal bytes weigh the same, so only the bytes where the texts differ need weighing.
    std::size_t index = 0;
    while (true) {
        index = static_cast<std::size_t>(
            std::mismatch(left.begin() + index, left.begin() + common, right.begin() + index).first -
            left.begin());
        if (index == common) {
            break;
        }
        const unsigned char leftWeight = weight(left[index]);
        const unsigned char rightWeight = weight(right[index]);
        if (leftWeight != rightWeight) {
            return leftWeight < rightWeight ? -1 : 1;
        }
        ++index;
    }
    if (left.size() == right.size()) {
        return 0;
    }
    return left.size() < right.size() ? -1 : 1;
}

std::vector<std::size_t> orderIgnoringCase(std::size_t count,
                                           const std::function<std::string_view(std::size_t)>& keyOf)
{
    // Records are often stored in the order wanted already: then that order is the answer.
    bool ascending = true;
    std::string_view previous = count > 0 ? keyOf(0) : std::string_view {};
    for (std::size_t position = 1; ascending && position < count; ++position) {
        const std::string_view key = keyOf(position);
        ascending = compareIgnoringCase(previous, key) <= 0;
        previous = key;
    }
    if (ascending) {
        std::vector<std::size_t> order(count);
        for (std::size_t position = 0; position < count; ++position) {
            order[position] = position;
        }
        return order;
    }
    std::vector<PackedKey> keys;
    keys.reserve(count);
    for (std::size_t position = 0; position < count; ++position) {
        keys.push_back(pack(keyOf(position), position));
    }
    std::sort(keys.begin(), keys.end(), [](const PackedKey& left, const PackedKey& right) {
        if (left.high != right.high) {
            return left.high < right.high;
        }
        if (left.low != right.low) {
            return left.low < right.low;
        }
        return compareIgnoringCase(left.text, right.text) < 0;
    });
    std::vector<std::size_t> order;
    order.reserve(count);
    for (const PackedKey& key : keys) {
        order.push_back(key.position);
    }
    return order;
}

} // namespace lumidex
