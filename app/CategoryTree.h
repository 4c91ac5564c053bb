// The scan page's category tree "NodeTree": the groups and their categories with icons, counts
// and tri-state boxes, named in the language of the page. Each category node carries its category code as
// tag.
#pragma once

#include "store/ItemKind.h"
#include "toolkit/ListTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace lumidex {
struct CountNode;
}

namespace lumidex::toolkit {
class TreeUI;
struct TreeNode;
} // namespace lumidex::toolkit

namespace lumidex::app {

class TextSection;

// The count text rule: the node text cut before its first "(", followed by "(count)"; so
// "Camera Roll (0)" with 37 items reads "Camera Roll (37)".
QString countText(const QString& nodeText, std::uint32_t count);

// The box a category or app shows for its counters: ticked when all items are, clear when none
// is (or there are none), partly ticked otherwise.
toolkit::CheckState checkStateOf(const CountNode& counters);

class CategoryTree
{
public:
    // Builds the nodes in `tree` (GUI thread), every category at count 0, named by `texts` (the
    // scan page's section).
    CategoryTree(toolkit::TreeUI& tree, const TextSection& texts);

    toolkit::TreeUI& tree() const { return m_tree; }
    toolkit::TreeNode* node(ItemKind kind) const;
    // The category of a node; nothing for a group node or a node of another tree.
    std::optional<ItemKind> kindOf(const toolkit::TreeNode* node) const;

    // The name a category's node shows, without its count.
    QString categoryName(ItemKind kind) const;
    // Names every node anew (another language); the counts stay.
    void setNames(const TextSection& texts);
    void setCount(ItemKind kind, std::uint32_t count);
    void setCheck(ItemKind kind, toolkit::CheckState state);
    // A category that received items can be selected and ticked; before, it cannot.
    void setAvailable(ItemKind kind, bool available);
    // Every count back to 0, every box ticked, every category unavailable.
    void reset();

private:
    toolkit::TreeUI& m_tree;
    std::array<toolkit::TreeNode*, allItemKinds.size() + 1> m_nodes {}; // by category code
    std::array<std::uint32_t, allItemKinds.size() + 1> m_counts {};     // by category code
    std::vector<toolkit::TreeNode*> m_groups;                           // in the order of their specs
};

} // namespace lumidex::app
