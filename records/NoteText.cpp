// Note clean-up by plain, exact text replacement.
#include "records/NoteText.h"

#include <array>
#include <utility>

namespace lumidex {

namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    std::string replaced;
    std::size_t start = 0;
    std::size_t found = text.find(from);
    if (found == std::string::npos) {
        return;
    }
    replaced.reserve(text.size());
    while (found != std::string::npos) {
        replaced.append(text, start, found - start).append(to);
        start = found + from.size();
        found = text.find(from, start);
    }
    replaced.append(text, start, std::string::npos);
    text = std::move(replaced);
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> replacements {{
    {"&#39;", "'"},
    {"&quot;", "\""},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&nbsp;", " "},
    {"&amp;", "&"},
    {"<div>", "\n"},
    {"</div>", ""},
    {"<br>", "\n"},
}};

} // namespace

std::string cleanNoteText(std::string_view text)
{
    std::string cleaned(text);
    for (const auto& [from, to] : replacements) {
        replaceAll(cleaned, from, to);
    }
    return cleaned;
}

} // namespace lumidex
