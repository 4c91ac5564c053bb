// Note clean-up by plain, exact text replacement, done in place: every replacement is shorter than
// what it replaces, so the text is rewritten behind the point where it is read.
//
// The nine replacements run as three passes with the same result as nine in order. The entities
// all run from '&' to ';' with neither inside, and none is the start of another, so no two of
// them overlap; what the first five put in (' " < > and a blank) is in none of them, so each
// entity found in the original text is the one that its own turn would find, and one pass
// replaces them all. "<div>" and "</div>" go together the same way (from '<' to '>', the line
// feed in neither). "<br>" goes alone: removing "</div>" can join one ("<b</div>r>").
#include "records/NoteText.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace lumidex {

namespace {

struct Replacement
{
    std::string_view from;
    std::string_view to;
};

constexpr std::array<Replacement, 6> entities {{
    {"&#39;", "'"},
    {"&quot;", "\""},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&nbsp;", " "},
    {"&amp;", "&"},
}};
constexpr std::array<Replacement, 2> divisions {{
    {"<div>", "\n"},
    {"</div>", ""},
}};
constexpr std::array<Replacement, 1> breaks {{
    {"<br>", "\n"},
}};

// Replaces every occurrence of the `replacements`, which all start with `lead` and of which no
// two can overlap, from left to right.
template <std::size_t count>
void replaceInPlace(std::string& text, char lead, const std::array<Replacement, count>& replacements)
{
    std::size_t read = text.find(lead);
    if (read == std::string::npos) {
        return;
    }
    std::size_t written = read;
    while (read < text.size()) {
        const std::string_view rest = std::string_view(text).substr(read);
        const auto found =
            std::find_if(replacements.begin(), replacements.end(),
                         [rest](const Replacement& item) { return rest.starts_with(item.from); });
        std::size_t next = read + 1;
        if (found != replacements.end()) {
            found->to.copy(text.data() + written, found->to.size());
            written += found->to.size();
            next = read + found->from.size();
        } else {
            text[written++] = lead;
        }
        read = std::min(text.find(lead, next), text.size());
        std::memmove(text.data() + written, text.data() + next, read - next);
        written += read - next;
    }
    text.resize(written);
}

} // namespace

void cleanNoteTextInPlace(std::string& text)
{
    replaceInPlace(text, '&', entities);
    replaceInPlace(text, '<', divisions);
    replaceInPlace(text, '<', breaks);
}

std::string cleanNoteText(std::string_view text)
{
    std::string cleaned(text);
    cleanNoteTextInPlace(cleaned);
    return cleaned;
}

} // namespace lumidex
