// The texts of one section of a language file: for a window, control names and the text each
// control shows; for "Messages", message keys ("MSG" and four digits) and their texts.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace lumidex::app {

class TextSection
{
public:
    using Entries = std::map<std::string, std::string, std::less<>>;

    TextSection() = default;
    explicit TextSection(Entries entries)
        : m_entries(std::move(entries))
    { }

    // Every key with its text, in key order. A window sets the text of each control that a key
    // names and passes over keys that name none of its controls.
    const Entries& entries() const { return m_entries; }

    // The text of `key`; empty when the section has no such key, for no text is built in.
    std::string text(std::string_view key) const
    {
        const auto found = m_entries.find(key);
        return found == m_entries.end() ? std::string() : found->second;
    }

    bool empty() const { return m_entries.empty(); }

private:
    Entries m_entries;
};

} // namespace lumidex::app
