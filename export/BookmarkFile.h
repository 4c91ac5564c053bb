// Safari's bookmarks as a Netscape bookmark file, the one format every browser imports
// (Firefox, Chromium and their kin read it line by line): folders as <H3> headings each with a
// nested <DL>, bookmarks as <A HREF> links, the Reading List as a folder of its own.
#pragma once

#include "records/CategoryRecords.h"

#include <string>
#include <vector>

namespace lumidex {

// The folder the Reading List's pages go into, at the top.
constexpr const char* readingListFolderName = "Reading List";

// Folders deeper than this are not nested further: the rest of the path becomes the title of
// the deepest one, so a path of thousands of "/" cannot make thousands of levels.
constexpr std::size_t deepestBookmarkFolder = 32;

// The whole file, UTF-8: the bookmarks in the order given, each in its folder (folderPath split
// at "/", empty parts skipped), folders in the order they first appear. Titles and folder names
// are HTML-escaped with every control and bidirectional formatting character as a blank, so
// each entry stays on its line. Only an http or https address becomes an HREF; a bookmark of any
// other address is written as text (title and address) that importers pass over.
std::string bookmarkFileText(const std::vector<const SafariBookmarkRecord*>& bookmarks);

} // namespace lumidex
