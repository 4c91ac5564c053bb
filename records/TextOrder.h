// The order in which the readers sort records: one text field compared without regard to
// letter case, as the wide-text comparison of the program would (ASCII letters folded to
// lower case, then UTF-16 code unit order).
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace lumidex {

// Negative, zero or positive as `left` sorts before, with or after `right`. Both are valid
// UTF-8.
int compareIgnoringCase(std::string_view left, std::string_view right);

inline bool lessIgnoringCase(std::string_view left, std::string_view right)
{
    return compareIgnoringCase(left, right) < 0;
}

// The positions 0 to count - 1 ordered by their keys in ascending compareIgnoringCase order;
// equal keys keep no particular order. `keyOf` must return valid UTF-8 that lives as long as the
// call. Sorting positions by small packed prefixes of the keys keeps a sort of hundreds of
// thousands of records in the cache instead of chasing every record's text.
std::vector<std::size_t> orderIgnoringCase(std::size_t count,
                                           const std::function<std::string_view(std::size_t)>& keyOf);

// Sorts records by one text field in compareIgnoringCase order, ascending or descending; records
// with equal keys keep no particular order.
template <typename Record, typename KeyOf>
void sortIgnoringCase(std::vector<Record>& records, KeyOf keyOf, bool descending = false)
{
    if (records.size() < 2) {
        return;
    }
    std::vector<std::size_t> order =
        orderIgnoringCase(records.size(), [&records, &keyOf](std::size_t position) -> std::string_view {
            return keyOf(records[position]);
        });
    if (descending) {
        std::reverse(order.begin(), order.end());
    }
    std::vector<Record> sorted;
    sorted.reserve(records.size());
    for (const std::size_t position : order) {
        sorted.push_back(std::move(records[position]));
    }
    records = std::move(sorted);
}

} // namespace lumidex
