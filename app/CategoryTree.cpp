// The category tree's nodes and their counts.
#include "app/CategoryTree.h"

#include "store/StatisticsObj.h"
#include "toolkit/TreeUI.h"

#include <vector>

namespace lumidex::app {

namespace {

struct CategoryNodeSpec
{
    const char* text;
    std::optional<ItemKind> kind; // nothing: a category this program does not read, kept hidden
    int iconLeft = -1;            // the icon's left edge in Controls.png; -1: none
};

struct GroupSpec
{
    const char* text;
    bool visible;
    std::vector<CategoryNodeSpec> categories;
};

const std::vector<GroupSpec>& groups()
{
    static const std::vector<GroupSpec> specs = {
        {"Photos & Videos",
         true,
         {{"Camera Roll (0)", ItemKind::CameraRoll, 1},
          {"Photo Stream (0)", ItemKind::PhotoStream, 19},
          {"App Photos (0)", ItemKind::AppPhotos, 37},
          {"App Videos (0)", ItemKind::AppVideos, 55}}},
        {"Messages & Call logs",
         true,
         {{"Messages (0)", ItemKind::Messages, 73},
          {"Messages Attachments (0)", ItemKind::MessagesAttachments, 91},
          {"Contacts (0)", ItemKind::Contacts, 109},
          {"Call History (0)", ItemKind::CallHistory, 127},
          {"Notes (0)", ItemKind::Notes, 145},
          {"Voicemail (0)", std::nullopt},
          {"WhatsApp (0)", ItemKind::WhatsApp, 163},
          {"WhatsApp Attachments (0)", ItemKind::WhatsAppAttachments, 91}}},
        {"Memos & Others",
         false,
         {{"Reminders (0)", std::nullopt},
          {"Calendar (0)", std::nullopt},
          {"Voice Memos (0)", std::nullopt},
          {"Safari Bookmark (0)", std::nullopt},
          {"App Document (0)", std::nullopt}}},
    };
    return specs;
}

toolkit::ImageSpec iconAt(int left)
{
    if (left < 0) {
        return {};
    }
    return toolkit::parseImageSpec(
        QStringLiteral("file='Controls.png' source='%1,410,%2,428'").arg(left).arg(left + 18));
}

std::size_t slotOf(ItemKind kind)
{
    return static_cast<std::size_t>(kind);
}

} // namespace

QString countText(const QString& nodeText, std::uint32_t count)
{
    const qsizetype bracket = nodeText.indexOf(QLatin1Char('('));
    const QString name = bracket < 0 ? nodeText : nodeText.left(bracket);
    return QStringLiteral("%1(%2)").arg(name).arg(count);
}

toolkit::CheckState checkStateOf(const CountNode& counters)
{
    if (counters.ticked == 0) {
        return toolkit::CheckState::Unchecked;
    }
    return counters.ticked == counters.items ? toolkit::CheckState::Checked : toolkit::CheckState::Partial;
}

CategoryTree::CategoryTree(toolkit::TreeUI& tree)
    : m_tree(tree)
{
    m_tree.removeAllNodes();
    for (const GroupSpec& group : groups()) {
        toolkit::TreeNode* parent =
            m_tree.addNode(nullptr, QString::fromUtf8(group.text), QStringLiteral("TreeNodeText"));
        for (const CategoryNodeSpec& category : group.categories) {
            toolkit::TreeNode* node =
                m_tree.addNode(parent, QString::fromUtf8(category.text), QStringLiteral("TreeNodeType"),
                               iconAt(category.iconLeft));
            if (category.kind) {
                m_tree.setNodeTag(node, static_cast<quintptr>(*category.kind));
                m_nodes[slotOf(*category.kind)] = node;
            } else {
                m_tree.setNodeVisible(node, false);
            }
        }
        m_tree.setNodeVisible(parent, group.visible);
        m_tree.setExpanded(parent, true);
    }
    reset();
}

toolkit::TreeNode* CategoryTree::node(ItemKind kind) const
{
    return m_nodes[slotOf(kind)];
}

std::optional<ItemKind> CategoryTree::kindOf(const toolkit::TreeNode* node) const
{
    for (const ItemKind kind : allItemKinds) {
        if (node != nullptr && m_nodes[slotOf(kind)] == node) {
            return kind;
        }
    }
    return std::nullopt;
}

void CategoryTree::setCount(ItemKind kind, std::uint32_t count)
{
    toolkit::TreeNode* category = node(kind);
    m_tree.setNodeText(category, countText(category->text, count));
}

void CategoryTree::setCheck(ItemKind kind, toolkit::CheckState state)
{
    m_tree.setNodeCheck(node(kind), state);
}

void CategoryTree::setAvailable(ItemKind kind, bool available)
{
    m_tree.setNodeEnabled(node(kind), available);
}

void CategoryTree::reset()
{
    m_tree.selectNode(nullptr);
    for (const ItemKind kind : allItemKinds) {
        setCount(kind, 0);
        setCheck(kind, toolkit::CheckState::Checked);
        setAvailable(kind, false);
    }
}

} // namespace lumidex::app
