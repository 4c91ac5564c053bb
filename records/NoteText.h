// Clean-up of note titles and bodies, which the note stores keep with HTML remnants.
#pragma once

#include <string>
#include <string_view>

namespace lumidex {

// Replaces, in this order and each everywhere from left to right: "&#39;" by "'", "&quot;" by
// '"', "&lt;" by "<", "&gt;" by ">", "&nbsp;" by " ", "&amp;" by "&", "<div>" by a line feed,
// "</div>" by nothing and "<br>" by a line feed. "&amp;" comes last, so "&amp;lt;" ends as
// "&lt;". Other markup stays as it is.
std::string cleanNoteText(std::string_view text);

// The same on `text` itself, without allocating: what a reader does to every note it keeps.
void cleanNoteTextInPlace(std::string& text);

} // namespace lumidex
