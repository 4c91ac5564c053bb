// First-containing search over an index of four-byte sequences, built on first use.
#include "records/SubstringSearch.h"

#include <cstring>

namespace lumidex {

namespace {

constexpr std::size_t sequenceLength = 4;

std::uint32_t sequenceAt(std::string_view text, std::size_t position)
{
    std::uint32_t sequence = 0;
    std::memcpy(&sequence, text.data() + position, sequenceLength);
    return sequence;
}

} // namespace

FirstContainingSearch::FirstContainingSearch(std::vector<std::string_view> texts)
    : m_texts(std::move(texts))
{ }

void FirstContainingSearch::buildIndex()
{
    m_indexBuilt = true;
    for (std::size_t index = 0; index < m_texts.size(); ++index) {
        const std::string_view text = m_texts[index];
        for (std::size_t position = 0; position + sequenceLength <= text.size(); ++position) {
            std::vector<std::uint32_t>& holders = m_textsBySequence[sequenceAt(text, position)];
            if (holders.empty() || holders.back() != index) {
                holders.push_back(static_cast<std::uint32_t>(index));
            }
        }
    }
}

std::size_t FirstContainingSearch::firstContaining(std::string_view piece)
{
    if (piece.empty()) {
        return none;
    }
    if (piece.size() < sequenceLength) {
        for (std::size_t index = 0; index < m_texts.size(); ++index) {
            if (m_texts[index].find(piece) != std::string_view::npos) {
                return index;
            }
        }
        return none;
    }
    if (!m_indexBuilt) {
        buildIndex();
    }
    const std::vector<std::uint32_t>* rarest = nullptr;
    for (std::size_t position = 0; position + sequenceLength <= piece.size(); ++position) {
        const auto found = m_textsBySequence.find(sequenceAt(piece, position));
        if (found == m_textsBySequence.end()) {
            return none; // no text holds this part of the piece
        }
        if (!rarest || found->second.size() < rarest->size()) {
            rarest = &found->second;
        }
    }
    for (const std::uint32_t index : *rarest) {
        if (m_texts[index].find(piece) != std::string_view::npos) {
            return index;
        }
    }
    return none;
}

} // namespace lumidex
