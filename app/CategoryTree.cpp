// The category tree's nodes and their counts.
#include "app/CategoryTree.h"

#include "app/TextSection.h"
#include "store/StatisticsObj.h"
#include "toolkit/TreeUI.h"

#include <vector>

namespace lumidex::app {

namespace {

// A node's name comes from the key of the language file's scan page section; without that key
// (and for the hidden nodes, which have none) it is the name given here.
struct CategoryNodeSpec
{
    const char* key;
    const char* name;
    std::optional<ItemKind> kind; // nothing: a category this program does not read, kept hidden
    int iconLeft = -1;            // the icon's left edge in Controls.png; -1: none
    bool hidden = false;          // a category whose list the window does not show yet
};

struct GroupSpec
{
    const char* key;
    const char* name;
    bool visible;
    std::vector<CategoryNodeSpec> categories;
};

const std::vector<GroupSpec>& groups()
{
    static const std::vector<GroupSpec> specs = {
        {"TreePhotosVideos",
         "Photos & Videos",
         true,
         {{"TreeCameraRoll", "Camera Roll", ItemKind::CameraRoll, 1},
          {"TreePhotoStream", "Photo Stream", ItemKind::PhotoStream, 19},
          {"TreeAppPhotos", "App Photos", ItemKind::AppPhotos, 37},
          {"TreeAppVideos", "App Videos", ItemKind::AppVideos, 55}}},
        {"TreeMessagesCalls",
         "Messages & Call logs",
         true,
         {{"TreeMessages", "Messages", ItemKind::Messages, 73},
          {"TreeMessagesAttachments", "Messages Attachments", ItemKind::MessagesAttachments, 91},
          {"TreeContacts", "Contacts", ItemKind::Contacts, 109},
          {"TreeCallHistory", "Call History", ItemKind::CallHistory, 127},
          {"TreeNotes", "Notes", ItemKind::Notes, 145},
          {nullptr, "Voicemail", ItemKind::Voicemail, -1, true},
          {"TreeWhatsApp", "WhatsApp", ItemKind::WhatsApp, 163},
          {"TreeWhatsAppAttachments", "WhatsApp Attachments", ItemKind::WhatsAppAttachments, 91}}},
        {nullptr,
         "Memos & Others",
         false,
         {{nullptr, "Reminders", ItemKind::Reminders, -1, true},
          {nullptr, "Calendar", ItemKind::Calendar, -1, true},
          {nullptr, "Voice Memos", ItemKind::VoiceMemos, -1, true},
          {nullptr, "Safari Bookmark", ItemKind::SafariBookmark, -1, true},
          {nullptr, "App Document", ItemKind::AppDocument, -1, true}}},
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

QString nameOf(const char* key, const char* name, const TextSection& texts)
{
    const std::string text = key != nullptr ? texts.text(key) : std::string();
    return text.empty() ? QString::fromUtf8(name) : QString::fromStdString(text);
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

CategoryTree::CategoryTree(toolkit::TreeUI& tree, const TextSection& texts)
    : m_tree(tree)
{
    m_tree.removeAllNodes();
    for (const GroupSpec& group : groups()) {
        toolkit::TreeNode* parent =
            m_tree.addNode(nullptr, nameOf(group.key, group.name, texts), QStringLiteral("TreeNodeText"));
        m_groups.push_back(parent);
        for (const CategoryNodeSpec& category : group.categories) {
            toolkit::TreeNode* node =
                m_tree.addNode(parent, nameOf(category.key, category.name, texts) + QStringLiteral(" (0)"),
                               QStringLiteral("TreeNodeType"), iconAt(category.iconLeft));
            if (category.kind) {
                m_tree.setNodeTag(node, static_cast<quintptr>(*category.kind));
                m_nodes[slotOf(*category.kind)] = node;
            }
            if (!category.kind || category.hidden) {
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

QString CategoryTree::categoryName(ItemKind kind) const
{
    const QString& text = node(kind)->text;
    return text.left(text.indexOf(QLatin1Char('('))).trimmed();
}

void CategoryTree::setNames(const TextSection& texts)
{
    for (std::size_t group = 0; group < groups().size() && group < m_groups.size(); ++group) {
        const GroupSpec& layout = groups()[group];
        m_tree.setNodeText(m_groups[group], nameOf(layout.key, layout.name, texts));
        for (const CategoryNodeSpec& category : layout.categories) {
            if (category.kind) {
                m_tree.setNodeText(
                    node(*category.kind),
                    countText(nameOf(category.key, category.name, texts) + QStringLiteral(" ("),
                              m_counts[slotOf(*category.kind)]));
            }
        }
    }
}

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
    m_tree.selectNode(nullptr);
    for (const ItemKind kind : allItemKinds) {
        setCount(kind, 0);
        setCheck(kind, toolkit::CheckState::Checked);
        setAvailable(kind, false);
    }
}

} // namespace lumidex::app
