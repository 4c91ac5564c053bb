// A tree of text nodes with icons and tri-state check boxes. Nodes take their look from the
// layout's named styles (font, textcolor, height, checkbox). Events: "itemselect" and
// "itemclick" (item: the node), "checkboxselectchanged" (item: the node, wParam: the new
// state 0, 1 or 2). The node setters are safe from any thread; nodes live as long as the tree.
#pragma once

#include "toolkit/ContainerUI.h"
#include "toolkit/ListTypes.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace lumidex::toolkit {

class TreeView;

// One node; its fields belong to the GUI thread.
struct TreeNode
{
    QString text;
    ImageSpec icon;
    bool hasCheckBox = false;
    CheckState check = CheckState::Unchecked;
    bool enabled = true;
    bool visible = true;
    quintptr tag = 0;
    int font = -1;
    QColor textColor;
    int height = 0;
    QTreeWidgetItem* item = nullptr;
};

class TreeUI : public VerticalLayoutUI
{
public:
    explicit TreeUI(QWidget* parent = nullptr);
    ~TreeUI() override;

    bool applyAttribute(const QString& name, const QString& value) override;

    // Adds a node below `parent` (null: at the top) with the look of the named style (GUI
    // thread). An unknown style name gives the tree's default look.
    TreeNode* addNode(TreeNode* parent, const QString& text, const QString& styleName = QString(),
                      const ImageSpec& icon = ImageSpec());
    void removeAllNodes();

    std::vector<TreeNode*> topNodes() const;
    std::vector<TreeNode*> children(const TreeNode* node) const;
    TreeNode* parentNode(const TreeNode* node) const;

    // Node changes, safe from any thread.
    void setNodeText(TreeNode* node, const QString& text);
    void setNodeCheck(TreeNode* node, CheckState state);
    void setNodeVisible(TreeNode* node, bool visible);
    void setNodeEnabled(TreeNode* node, bool enabled);
    void setNodeTag(TreeNode* node, quintptr tag);
    void setExpanded(TreeNode* node, bool expanded);
    // Selects a node as a click would (sends "itemselect" when the selection changes); null
    // clears the selection.
    void selectNode(TreeNode* node);

    TreeNode* selectedNode() const;
    bool isExpanded(const TreeNode* node) const;

    // What a click on a node's check box does: flips it and sends "checkboxselectchanged".
    void clickCheck(TreeNode* node);

    // For tests and hit-testing: the rectangle of a node's row and of its check box, in the
    // coordinates of the tree's viewport.
    QRect nodeRect(const TreeNode* node) const;
    QRect checkBoxRect(const TreeNode* node) const;
    QWidget* viewport() const;
    // The tooltip at a point of the viewport: a node's whole text where its row shows it cut.
    QString nodeToolTip(const QPoint& point) const;

protected:
    // The look of a new node; the file tree gives every node a check box.
    virtual void prepareNode(TreeNode& node) const;

private:
    friend class TreeView;
    TreeNode* nodeOf(const QTreeWidgetItem* item) const;
    void changeSelection(TreeNode* node);

    TreeView* m_view = nullptr;
    std::vector<std::unique_ptr<TreeNode>> m_nodes;
    int m_itemHeight = 32;
    int m_indent = 18;
    QColor m_itemTextColor = QColor(0x33, 0x33, 0x33);
    QColor m_selectedBkColor = QColor(0xE1, 0xEE, 0xFC);
    QColor m_hotBkColor = QColor(0xF2, 0xF7, 0xFD);
    TreeNode* m_selected = nullptr;
};

// "FileTree": a tree whose nodes all carry check boxes, and which can tick a node with all its
// children and show a parent as partly ticked when only some children are.
class CFileTreeUI : public TreeUI
{
public:
    explicit CFileTreeUI(QWidget* parent = nullptr);

    // Sets `node` and all nodes below it to `state` (GUI thread).
    void setCheckWithChildren(TreeNode* node, CheckState state);
    // The state a node's box should show for its children: ticked when all are, clear when none
    // is, partly ticked otherwise; the node's own state when it has no children.
    CheckState stateFromChildren(const TreeNode* node) const;

protected:
    void prepareNode(TreeNode& node) const override;
};

} // namespace lumidex::toolkit
