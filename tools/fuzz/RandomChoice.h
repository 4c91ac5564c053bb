// The random choices every mutation makes: a number below a count, a chance in percent, one item
// of a fixed list. The same random state gives the same choices, so a finding can be replayed.
#pragma once

#include <array>
#include <cstddef>
#include <random>

namespace lumidex::fuzz {

using Random = std::mt19937_64;

inline std::size_t below(Random& random, std::size_t count)
{
    return count == 0 ? 0 : static_cast<std::size_t>(random() % count);
}

inline bool chance(Random& random, unsigned percent)
{
    return random() % 100 < percent;
}

template <typename Item, std::size_t Count>
const Item& pick(Random& random, const std::array<Item, Count>& items)
{
    return items[below(random, Count)];
}

} // namespace lumidex::fuzz
