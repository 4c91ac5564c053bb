// Reading and writing "layout.ini". Every value is checked on its own; a view is taken only
// whole (six widths in range), so a damaged line never leaves a list half restored.
#include "app/ListLayoutFile.h"

#include "app/IniText.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <charconv>

namespace lumidex::app {

namespace {

// The file holds a few short lines per category; anything larger is no file this wrote.
constexpr std::size_t largestFile = 64 * 1024;
constexpr std::string_view previewSection = "Preview";
// Must match the six widths of ListView. It is also the highest valid sort column.
constexpr int columns = 6;
constexpr ListPart allParts[] = {ListPart::Category, ListPart::AppFiles, ListPart::Bookmarks,
                                 ListPart::History};

// For a kind whose name is N, the four parts map to the sections N, N.Files, N.Bookmarks and
// N.History.
std::string sectionOf(ItemKind kind, ListPart part)
{
    std::string name(itemKindName(kind));
    switch (part) {
    case ListPart::Category:
        break;
    case ListPart::AppFiles:
        name += ".Files";
        break;
    case ListPart::Bookmarks:
        name += ".Bookmarks";
        break;
    case ListPart::History:
        name += ".History";
        break;
    }
    return name;
}

// A whole decimal number within [lowest, highest]; nothing for any other text.
std::optional<int> number(std::string_view text, int lowest, int highest)
{
    int value = 0;
    // std::from_chars rejects a leading '+' or blank, and the end check rejects trailing text:
    // "12px" fails. "-5" parses but falls below any lowest value used here, and empty text gives
    // an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

// Exactly six comma-separated numbers are accepted. The first five must each be followed by a
// comma, and the last must not. "10,20,30,40,50" fails at the fifth, a seventh value fails at the
// sixth, and "10,,30,…" fails on the empty field.
std::optional<std::array<int, columns>> widthsOf(std::string_view text)
{
    std::array<int, columns> widths {};
    for (std::size_t index = 0; index < widths.size(); ++index) {
        const std::size_t comma = text.find(',');
        const bool last = index + 1 == widths.size();
        if (last != (comma == std::string_view::npos)) {
            return std::nullopt;
        }
        const std::optional<int> width = number(text.substr(0, comma), 0, ListLayoutFile::widestColumn);
        if (!width) {
            return std::nullopt;
        }
        widths[index] = *width;
        text = last ? std::string_view() : text.substr(comma + 1);
    }
    return widths;
}

// The first entry with the key wins. A missing key gives empty text, which number and widthsOf
// both reject.
std::string_view valueOf(const IniSection& section, std::string_view key)
{
    for (const IniEntry& entry : section.entries) {
        if (entry.key == key) {
            return entry.value;
        }
    }
    return {};
}

std::optional<ListView> viewOf(const IniSection& section)
{
    const std::optional<std::array<int, columns>> widths = widthsOf(valueOf(section, "Widths"));
    if (!widths) {
        return std::nullopt;
    }
    ListView view;
    view.widths = *widths;
    const std::string_view order = valueOf(section, "SortOrder");
    const std::optional<int> column = number(valueOf(section, "SortColumn"), 1, columns);
    // The sort is taken only when both keys are valid. Otherwise the widths are still kept and the
    // list stays as filled.
    if (column && (order == "Ascending" || order == "Descending")) {
        view.sortColumn = *column;
        view.sortOrder = order == "Ascending" ? Qt::AscendingOrder : Qt::DescendingOrder;
    }
    return view;
}

} // namespace

ListLayoutFile::ListLayoutFile(std::string folder)
    : m_path(folder.empty() ? std::string() : platform::joinPath(folder, fileName))
{
    load();
}

void ListLayoutFile::load()
{
    std::string bytes;
    // An unreadable, missing or too-large file leaves every layout at its default. Decoding
    // problems are not reported. Sections for unknown kinds or parts are never looked up, so they
    // vanish at the next save.
    if (m_path.empty() || platform::readFileBytes(m_path, largestFile, bytes) != 0) {
        return;
    }
    const IniDocument document = parseIni(platform::decodeText(bytes).text);
    for (const ItemKind kind : allItemKinds) {
        for (const ListPart part : allParts) {
            if (const IniSection* section = document.find(sectionOf(kind, part))) {
                if (const std::optional<ListView> view = viewOf(*section)) {
                    m_views[ViewKey {kind, part}] = *view;
                }
            }
        }
    }
    if (const IniSection* section = document.find(previewSection)) {
        // An invalid Width clears a value set earlier. On a fresh object this leaves the preview
        // width unset.
        m_previewWidth = number(valueOf(*section, "Width"), 1, widestPane);
    }
}

std::optional<ListView> ListLayoutFile::view(ItemKind kind, ListPart part) const
{
    const auto found = m_views.find(ViewKey {kind, part});
    return found != m_views.end() ? std::optional(found->second) : std::nullopt;
}

std::int32_t ListLayoutFile::setView(ItemKind kind, ListPart part, const ListView& view)
{
    ListView kept = view;
    for (int& width : kept.widths) {
        width = std::clamp(width, 0, widestColumn);
    }
    // Resetting the order along with the column keeps a stale order from making two unsorted views
    // compare unequal and causing a needless save.
    if (kept.sortColumn < 1 || kept.sortColumn > columns) {
        kept.sortColumn = -1;
        kept.sortOrder = Qt::AscendingOrder;
    }
    // A new key is always saved. An existing key is saved only when the clamped view differs from
    // the stored one.
    const auto [entry, added] = m_views.try_emplace(ViewKey {kind, part}, kept);
    if (!added && entry->second == kept) {
        return 0;
    }
    entry->second = kept;
    return save();
}

std::int32_t ListLayoutFile::setPreviewWidth(int width)
{
    // For example, 0 is kept as 1 and 20000 as 10000. Equal values skip the write.
    const int kept = std::clamp(width, 1, widestPane);
    if (m_previewWidth == kept) {
        return 0;
    }
    m_previewWidth = kept;
    return save();
}

std::int32_t ListLayoutFile::save() const
{
    if (m_path.empty()) {
        // Without a folder nothing is written, but the values stay in memory for this run.
        return 0;
    }
    std::string text = "; How Lumidex's lists and preview pane were left; the program rewrites this file.\n";
    // std::map orders the keys by kind and then part, so the sections come out in a fixed order.
    for (const auto& [key, view] : m_views) {
        text += "[" + sectionOf(key.first, key.second) + "]\nWidths=";
        for (std::size_t index = 0; index < view.widths.size(); ++index) {
            text += (index == 0 ? "" : ",") + std::to_string(view.widths[index]);
        }
        text += "\n";
        // Only -1 or 1 to 6 reach here, because setView and viewOf bound the column.
        if (view.sortColumn >= 0) {
            text += "SortColumn=" + std::to_string(view.sortColumn) +
                "\nSortOrder=" + (view.sortOrder == Qt::AscendingOrder ? "Ascending" : "Descending") + "\n";
        }
    }
    if (m_previewWidth) {
        text += "[" + std::string(previewSection) + "]\nWidth=" + std::to_string(*m_previewWidth) + "\n";
    }
    return platform::replaceFileAtomically(m_path, text);
}

} // namespace lumidex::app
