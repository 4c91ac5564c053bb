// Finding the first text of a list, in list order, that contains a given piece of text as an
// exact substring: the rule by which handles name contacts and push names name group members.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumidex {

class FirstContainingSearch
{
public:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    // `texts` must stay unchanged and alive while the search is used.
    explicit FirstContainingSearch(std::vector<std::string_view> texts);

    // Position of the first text that contains `piece`, or `none`. An empty piece finds nothing.
    std::size_t firstContaining(std::string_view piece);

private:
    void buildIndex();

    std::vector<std::string_view> m_texts;
    // For every four-byte sequence, the positions (ascending) of the texts that hold it. A text
    // that contains a piece holds all of the piece's sequences, so the rarest of them names every
    // candidate, in list order, and a piece that no text could contain costs no walk at all.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> m_textsBySequence;
    bool m_indexBuilt = false;
};

} // namespace lumidex
