// The folders are built as a tree first (a folder per distinct path, in order of appearance),
// then written depth first; the depth is capped, so the recursion is too.
#include "export/BookmarkFile.h"

#include "export/PageText.h"
#include "platform/Text.h"

#include <map>
#include <utility>

namespace lumidex {

namespace {

// Goes at the very start of the file, before the top folder's list; every line the tree writes
// also ends in CRLF.
constexpr std::string_view fileStart =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
    "<META HTTP-EQUIV=\"Content-Security-Policy\" CONTENT=\"default-src 'none'\">\r\n"
    "<TITLE>Bookmarks</TITLE>\r\n"
    "<H1>Bookmarks</H1>\r\n";

// An entry with a null bookmark pointer is a subfolder at the given index; a bookmark entry stores
// 0 as its index, which write never reads because it checks the pointer first.
struct Folder
{
    std::string title;
    // In order of appearance: a subfolder (its index) or a bookmark.
    std::vector<std::pair<std::size_t, const SafariBookmarkRecord*>> entries;
};

class FolderTree
{
public:
    // Index 0 is the top folder; its empty title is never written, since only subfolders get an H3
    // heading.
    FolderTree() { m_folders.push_back({}); }

    void add(const SafariBookmarkRecord& bookmark)
    {
        std::size_t folder = 0;
        // A Reading List page ignores its folderPath; a bookmark whose path is exactly the Reading
        // List name lands in this same folder, because child looks folders up by parent and title.
        if (bookmark.readingList) {
            folder = child(0, readingListFolderName);
        } else {
            for (const std::string& part : pathParts(bookmark.folderPath)) {
                folder = child(folder, part);
            }
        }
        // Only the record's address is kept, so each record must outlive the tree.
        m_folders[folder].entries.emplace_back(0, &bookmark);
    }

    // Each level indents four more spaces; the depth is bounded because pathParts yields at most
    // deepestBookmarkFolder titles.
    void write(std::string& out, std::size_t folder, std::size_t depth) const
    {
        const std::string indent(4 * depth, ' ');
        out += indent + "<DL><p>\r\n";
        for (const auto& [subfolder, bookmark] : m_folders[folder].entries) {
            out += indent + "    <DT>";
            if (bookmark) {
                appendBookmark(out, *bookmark);
                out += "\r\n";
                continue;
            }
            out += "<H3>";
            // Folder titles come straight from the path, so control characters are blanked here
            // just as in bookmark titles.
            appendHtmlEscaped(out, lineText(m_folders[subfolder].title));
            out += "</H3>\r\n";
            write(out, subfolder, depth + 1);
        }
        out += indent + "</DL><p>\r\n";
    }

private:
    static std::string lineText(std::string_view text)
    {
        return platform::replaceControlCharacters(text, " ");
    }

    static void appendBookmark(std::string& out, const SafariBookmarkRecord& bookmark)
    {
        // A bookmark without a title is shown by its address.
        const std::string title = lineText(bookmark.title.empty() ? bookmark.url : bookmark.title);
        if (isWebAddress(bookmark.url)) {
            out += "<A HREF=\"";
            appendHtmlEscaped(out, bookmark.url);
            out += "\">";
            appendHtmlEscaped(out, title);
            out += "</A>";
            return;
        }
        appendHtmlEscaped(out, title);
        // The address is added in parentheses only when a title was shown, since an untitled entry
        // already shows the address as its title.
        if (!bookmark.title.empty() && !bookmark.url.empty()) {
            out += " (";
            appendHtmlEscaped(out, lineText(bookmark.url));
            out += ")";
        }
    }

    // The folder titles of a path, at most deepestBookmarkFolder of them.
    static std::vector<std::string> pathParts(std::string_view path)
    {
        std::vector<std::string> parts;
        while (!path.empty()) {
            const std::size_t slash = path.find('/');
            // Checked before splitting, so once 31 titles are collected the whole rest becomes the
            // 32nd: with 33 parts, "p32/p33" is one title.
            if (parts.size() + 1 == deepestBookmarkFolder) {
                parts.emplace_back(path); // the rest, slashes and all
                break;
            }
            // A slash at position 0 is an empty part, from a leading or doubled slash, and is
            // skipped: "a//b" gives "a" and "b".
            if (slash != 0) {
                parts.emplace_back(path.substr(0, slash));
            }
            path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
        }
        return parts;
    }

    std::size_t child(std::size_t parent, const std::string& title)
    {
        // The new folder's index is the current size, which becomes valid on the push_back below;
        // an existing key returns its first index, so repeated paths share one folder.
        const auto [found, added] = m_children.try_emplace({parent, title}, m_folders.size());
        if (added) {
            m_folders.push_back({title, {}});
            m_folders[parent].entries.emplace_back(found->second, nullptr);
        }
        return found->second;
    }

    std::vector<Folder> m_folders; // the first is the top
    std::map<std::pair<std::size_t, std::string>, std::size_t> m_children;
};

} // namespace

std::string bookmarkFileText(const std::vector<const SafariBookmarkRecord*>& bookmarks)
{
    FolderTree tree;
    for (const SafariBookmarkRecord* bookmark : bookmarks) {
        // Every pointer is dereferenced, so none may be null.
        tree.add(*bookmark);
    }
    std::string out(fileStart);
    tree.write(out, 0, 0);
    return out;
}

} // namespace lumidex
