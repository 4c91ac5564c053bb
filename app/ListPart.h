// Which list of a category the item list shows: the category's own, or the items of one of its
// groups (the files of one application, or Safari's bookmarks or its history).
#pragma once

namespace lumidex::app {

enum class ListPart
{
    Category,
    AppFiles,
    Bookmarks,
    History
};

} // namespace lumidex::app
