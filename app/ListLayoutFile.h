// How the user left the scan page's item lists (each category's column widths and sort) and the
// width of its preview pane, kept across runs in "layout.ini" in the settings folder. The file is
// read once at start and replaced atomically whenever what it keeps has changed. It is never
// trusted: a file that cannot be read, is too large or is damaged gives the layouts' defaults,
// and a value out of range or a key it does not know is passed over.
//
// QSettings is not used: it reads the whole file whatever its size and merges the keys it finds
// on disk back into every file it writes, where this keeps only what it understood.
#pragma once

#include "app/ListPart.h"
#include "store/ItemKind.h"

#include <Qt>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace lumidex::app {

// How the user left one list: the widths of its six columns after the check-box column, and the
// list's column it is sorted by (-1: as filled).
struct ListView
{
    std::array<int, 6> widths {};
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;

    bool operator==(const ListView&) const = default;
};

class ListLayoutFile
{
public:
    static constexpr const char* fileName = "layout.ini";
    static constexpr int widestColumn = 10000; // pixels; wider widths are no user's choice
    static constexpr int widestPane = 10000;

    // Reads "layout.ini" in `folder`; an empty folder keeps the layouts for this run only.
    explicit ListLayoutFile(std::string folder);

    // The view the user left for a category's list, or for one of its groups' (the files of one
    // of its applications, Safari's bookmarks or history).
    std::optional<ListView> view(ItemKind kind, ListPart part) const;
    // Keeps `view`; saves the file when it changed. Returns 0 or the error of the save (the view
    // is kept for this run all the same).
    std::int32_t setView(ItemKind kind, ListPart part, const ListView& view);

    // The width the user dragged the preview pane to.
    std::optional<int> previewWidth() const { return m_previewWidth; }
    std::int32_t setPreviewWidth(int width);

    const std::string& path() const { return m_path; }

private:
    using ViewKey = std::pair<ItemKind, ListPart>;

    void load();
    std::int32_t save() const;

    std::string m_path;
    std::map<ViewKey, ListView> m_views;
    std::optional<int> m_previewWidth;
};

} // namespace lumidex::app
