// The category tree's nodes and their counts.
#include "app/CategoryTree.h"

#include "app/TextSection.h"
#include "store/StatisticsObj.h"
#include "toolkit/TreeUI.h"

#include <vector>

namespace lumidex::app {

namespace {

// A node's name comes from the key of the language file's scan page section; without that key
// it is the name given here.
struct CategoryNodeSpec
{
    const char* key;
    const char* name;
    ItemKind kind;
    int iconLeft = -1; // the icon's left edge in Controls.png; -1: none
};

// A group's own node is named by the same key-or-fallback rule as a category's, and its categories
// become its children in the order they are listed here.
struct GroupSpec
{
    const char* key;
    const char* name;
    std::vector<CategoryNodeSpec> categories;
};

// Built on first call and kept from then on; the constructor and setNames both walk it in the same
// order, so setNames pairs group i with the i-th group node the constructor stored.
const std::vector<GroupSpec>& groups()
{
    static const std::vector<GroupSpec> specs = {
        {"TreePhotosVideos",
         "Photos & Videos",
         {{"TreeCameraRoll", "Camera Roll", ItemKind::CameraRoll, 1},
          {"TreePhotoStream", "Photo Stream", ItemKind::PhotoStream, 19},
          {"TreeAppPhotos", "App Photos", ItemKind::AppPhotos, 37},
          {"TreeAppVideos", "App Videos", ItemKind::AppVideos, 55}}},
        {"TreeMessagesCalls",
         "Messages & Call logs",
         {{"TreeMessages", "Messages", ItemKind::Messages, 73},
          {"TreeMessagesAttachments", "Messages Attachments", ItemKind::MessagesAttachments, 91},
          {"TreeContacts", "Contacts", ItemKind::Contacts, 109},
          {"TreeCallHistory", "Call History", ItemKind::CallHistory, 127},
          {"TreeNotes", "Notes", ItemKind::Notes, 145},
          {"TreeVoicemail", "Voicemail", ItemKind::Voicemail, 181},
          {"TreeWhatsApp", "WhatsApp", ItemKind::WhatsApp, 163},
          {"TreeWhatsAppAttachments", "WhatsApp Attachments", ItemKind::WhatsAppAttachments, 91}}},
        {"TreeMemosOthers",
         "Memos & Others",
         {{"TreeReminders", "Reminders", ItemKind::Reminders, 199},
          {"TreeCalendar", "Calendar", ItemKind::Calendar, 217},
          {"TreeVoiceMemos", "Voice Memos", ItemKind::VoiceMemos, 235},
          {"TreeSafariBookmark", "Safari Bookmark", ItemKind::SafariBookmark, 253},
          {"TreeAppDocument", "App Document", ItemKind::AppDocument, 271}}},
    };
    return specs;
}

// Cuts an 18-pixel-wide strip of Controls.png starting at `left`: a left of 19 gives source
// '19,410,37,428'. A negative left gives an empty spec.
toolkit::ImageSpec iconAt(int left)
{
    if (left < 0) {
        return {};
    }
    return toolkit::parseImageSpec(
        QStringLiteral("file='Controls.png' source='%1,410,%2,428'").arg(left).arg(left + 18));
}

// The category code used directly as the index of the arrays sized allItemKinds.size() + 1.
std::size_t slotOf(ItemKind kind)
{
    return static_cast<std::size_t>(kind);
}

// An empty text counts as missing, so a key that is present but empty also falls back to the
// built-in name.
QString nameOf(const char* key, const char* name, const TextSection& texts)
{
    const std::string text = texts.text(key);
    return text.empty() ? QString::fromUtf8(name) : QString::fromStdString(text);
}

} // namespace

// A text without "(" is kept whole, so "Notes" with 5 gives "Notes(5)", without a space; with
// several brackets only the part before the first one survives.
QString countText(const QString& nodeText, std::uint32_t count)
{
    const qsizetype bracket = nodeText.indexOf(QLatin1Char('('));
    const QString name = bracket < 0 ? nodeText : nodeText.left(bracket);
    return QStringLiteral("%1(%2)").arg(name).arg(count);
}

// A category without items (items 0, ticked 0) is Unchecked; 3 of 5 ticked gives Partial, and 5 of
// 5 gives Checked.
toolkit::CheckState checkStateOf(const CountNode& counters)
{
    if (counters.ticked == 0) {
        return toolkit::CheckState::Unchecked;
    }
    return counters.ticked == counters.items ? toolkit::CheckState::Checked : toolkit::CheckState::Partial;
}

CategoryTree::CategoryTree(toolkit::TreeUI& tree, const TextSection& texts)
    : m_tree(tree)
{
    // The tree is emptied first, so building it again does not add a second set of nodes.
    m_tree.removeAllNodes();
    for (const GroupSpec& group : groups()) {
        toolkit::TreeNode* parent =
            m_tree.addNode(nullptr, nameOf(group.key, group.name, texts), QStringLiteral("TreeNodeText"));
        m_groups.push_back(parent);
        for (const CategoryNodeSpec& category : group.categories) {
            toolkit::TreeNode* node =
                m_tree.addNode(parent, nameOf(category.key, category.name, texts) + QStringLiteral(" (0)"),
                               QStringLiteral("TreeNodeType"), iconAt(category.iconLeft));
            // The tag holds the same category code that kindOf returns for this node.
            m_tree.setNodeTag(node, static_cast<quintptr>(category.kind));
            m_nodes[slotOf(category.kind)] = node;
        }
        m_tree.setExpanded(parent, true);
    }
    // Every category is deselected, ticked and disabled until items arrive.
    reset();
}

toolkit::TreeNode* CategoryTree::node(ItemKind kind) const
{
    return m_nodes[slotOf(kind)];
}

// Linear search over allItemKinds; a null node or a group node matches no stored category node, so
// both give nullopt.
std::optional<ItemKind> CategoryTree::kindOf(const toolkit::TreeNode* node) const
{
    for (const ItemKind kind : allItemKinds) {
        if (node != nullptr && m_nodes[slotOf(kind)] == node) {
            return kind;
        }
    }
    return std::nullopt;
}

// With no "(" in the text, indexOf gives -1 and left(-1) returns the whole text, which is then
// trimmed.
QString CategoryTree::categoryName(ItemKind kind) const
{
    const QString& text = node(kind)->text;
    return text.left(text.indexOf(QLatin1Char('('))).trimmed();
}

// Each category's text is rebuilt from the new name plus " (" and its stored count, so countText
// cuts at that appended bracket: "Notes" with 4 stored gives "Notes (4)". Both bounds keep the
// loop inside the specs and the stored group nodes.
void CategoryTree::setNames(const TextSection& texts)
{
    for (std::size_t group = 0; group < groups().size() && group < m_groups.size(); ++group) {
        const GroupSpec& layout = groups()[group];
        m_tree.setNodeText(m_groups[group], nameOf(layout.key, layout.name, texts));
        for (const CategoryNodeSpec& category : layout.categories) {
            m_tree.setNodeText(node(category.kind),
                               countText(nameOf(category.key, category.name, texts) + QStringLiteral(" ("),
                                         m_counts[slotOf(category.kind)]));
        }
    }
}

// The stored count is what setNames reuses later; the new text keeps the name part of the node's
// current text.
void CategoryTree::setCount(ItemKind kind, std::uint32_t count)
{
    toolkit::TreeNode* category = node(kind);
    m_counts[slotOf(kind)] = count;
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
    // The selection is cleared before the loop disables the categories.
    m_tree.selectNode(nullptr);
    for (const ItemKind kind : allItemKinds) {
        setCount(kind, 0);
        setCheck(kind, toolkit::CheckState::Checked);
        setAvailable(kind, false);
    }
}

} // namespace lumidex::app
