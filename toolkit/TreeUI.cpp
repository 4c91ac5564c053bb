// The tree on QTreeWidget with our own drawing of rows, arrows, boxes and icons.
#include "toolkit/TreeUI.h"

#include "toolkit/AttributeValues.h"
#include "toolkit/CheckBoxPainter.h"
#include "toolkit/GuiThread.h"
#include "toolkit/SkinImages.h"
#include "toolkit/TextPainter.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeWidget>

namespace lumidex::toolkit {

namespace {

constexpr int nodeRole = Qt::UserRole + 1;
constexpr int arrowWidth = 16;

// Where the parts of a row lie, from its left edge: indent, arrow, box, icon, text.
struct NodeGeometry
{
    QRect arrow;
    QRect box;
    QRect icon;
    QRect text;
};

} // namespace

class TreeView : public QTreeWidget, public Control
{
public:
    explicit TreeView(TreeUI& tree)
        : QTreeWidget(&tree)
        , Control(static_cast<QWidget&>(*this))
        , m_tree(tree)
    {
        setHeaderHidden(true);
        setColumnCount(1);
        setIndentation(0);
        setRootIsDecorated(false);
        setFrameShape(QFrame::NoFrame);
        setMouseTracking(true);
        setUniformRowHeights(false);
        setSelectionMode(QAbstractItemView::NoSelection);
        setFocusPolicy(Qt::StrongFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setItemDelegate(new Delegate(*this));
        setStyleSheet(QStringLiteral(
            "QTreeWidget { background: transparent; border: none; outline: none; }"
            " QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
            " QScrollBar::handle:vertical { background: #C8D0DA; border-radius: 3px; min-height: 24px; }"
            " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    }

    using Control::isVisible;
    using Control::setVisible;

    int levelOf(const QTreeWidgetItem* item) const
    {
        int level = 0;
        for (const QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) {
            ++level;
        }
        return level;
    }

    NodeGeometry geometryOf(const TreeNode& node, const QRect& row) const
    {
        NodeGeometry parts;
        int x = row.left() + 6 + levelOf(node.item) * m_tree.m_indent;
        parts.arrow = QRect(x, row.top(), arrowWidth, row.height());
        x += arrowWidth + 2;
        if (node.hasCheckBox) {
            parts.box = checkBoxRectIn(QRect(x, row.top(), checkBoxSize, row.height()));
            x += checkBoxSize + 8;
        }
        if (!node.icon.isEmpty()) {
            const QSize size = node.icon.source ? node.icon.source->size() : QSize(18, 18);
            parts.icon =
                QRect(x, row.top() + (row.height() - size.height()) / 2, size.width(), size.height());
            x += size.width() + 8;
        }
        parts.text = QRect(x, row.top(), std::max(0, row.right() - x - 4), row.height());
        return parts;
    }

    TreeNode* hot() const { return m_hot; }

    QFont fontOf(const TreeNode& node) const
    {
        return node.font >= 0 ? m_tree.resources().fonts.font(node.font) : m_tree.font();
    }

    // The whole text of the node at `point` when its row shows it cut, else nothing.
    QString cutTextAt(const QPoint& point) const
    {
        QTreeWidgetItem* item = itemAt(point);
        const TreeNode* node = item != nullptr ? m_tree.nodeOf(item) : nullptr;
        if (node == nullptr) {
            return QString();
        }
        const NodeGeometry parts = geometryOf(*node, visualItemRect(item));
        return QFontMetrics(fontOf(*node)).horizontalAdvance(node->text) > parts.text.width() ? node->text
                                                                                              : QString();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        TreeNode* node = item != nullptr ? m_tree.nodeOf(item) : nullptr;
        if (node == nullptr || event->button() != Qt::LeftButton || !node->enabled || !m_tree.isEnabled()) {
            return;
        }
        const NodeGeometry parts = geometryOf(*node, visualItemRect(item));
        const QPoint point = event->position().toPoint();
        if (node->hasCheckBox && parts.box.adjusted(-4, -4, 4, 4).contains(point)) {
            m_tree.clickCheck(node);
            return;
        }
        if (item->childCount() > 0 && parts.arrow.contains(point)) {
            item->setExpanded(!item->isExpanded());
            return;
        }
        m_tree.changeSelection(node);
        m_tree.notify(events::itemClick, 0, 0, node);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        event->accept();
        if (item != nullptr && item->childCount() > 0) {
            item->setExpanded(!item->isExpanded());
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        TreeNode* node = item != nullptr ? m_tree.nodeOf(item) : nullptr;
        if (node != m_hot) {
            m_hot = node;
            viewport()->update();
        }
    }

    void leaveEvent(QEvent*) override
    {
        m_hot = nullptr;
        viewport()->update();
    }

    // A name cut to keep its count on view shows whole as a tooltip.
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip) {
            return QTreeWidget::viewportEvent(event);
        }
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString whole = cutTextAt(help->pos());
        if (whole.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), whole, viewport());
        }
        return true;
    }

private:
    class Delegate : public QStyledItemDelegate
    {
    public:
        explicit Delegate(TreeView& view)
            : QStyledItemDelegate(&view)
            , m_view(view)
        { }

        QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
        {
            const TreeNode* node = m_view.nodeFor(index);
            const int height =
                node != nullptr && node->height > 0 ? node->height : m_view.m_tree.m_itemHeight;
            return QSize(100, height);
        }

        void paint(QPainter* painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index) const override
        {
            const TreeNode* node = m_view.nodeFor(index);
            if (node == nullptr) {
                return;
            }
            m_view.paintNode(*painter, *node, option.rect);
        }

    private:
        TreeView& m_view;
    };

    const TreeNode* nodeFor(const QModelIndex& index) const { return m_tree.nodeOf(itemFromIndex(index)); }

    void paintNode(QPainter& painter, const TreeNode& node, const QRect& row) const
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QRectF band = QRectF(row).adjusted(4, 1, -4, -1);
        if (&node == m_tree.m_selected) {
            QPainterPath path;
            path.addRoundedRect(band, 4, 4);
            painter.fillPath(path, m_tree.m_selectedBkColor);
        } else if (&node == m_hot && node.enabled) {
            QPainterPath path;
            path.addRoundedRect(band, 4, 4);
            painter.fillPath(path, m_tree.m_hotBkColor);
        }
        const NodeGeometry parts = geometryOf(node, row);
        const bool enabled = node.enabled && m_tree.isEnabled();
        if (node.item->childCount() > 0) {
            // A chevron that points down when open and right when closed.
            QPen pen(QColor(0x8A, 0x96, 0xA6), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(pen);
            const QPointF centre = QRectF(parts.arrow).center();
            QPainterPath chevron;
            if (node.item->isExpanded()) {
                chevron.moveTo(centre + QPointF(-4, -2));
                chevron.lineTo(centre + QPointF(0, 2));
                chevron.lineTo(centre + QPointF(4, -2));
            } else {
                chevron.moveTo(centre + QPointF(-2, -4));
                chevron.lineTo(centre + QPointF(2, 0));
                chevron.lineTo(centre + QPointF(-2, 4));
            }
            painter.drawPath(chevron);
        }
        if (node.hasCheckBox) {
            paintCheckBox(painter, parts.box, node.check, enabled);
        }
        if (!node.icon.isEmpty()) {
            painter.setOpacity(enabled ? 1.0 : 0.45);
            paintImage(painter, parts.icon,
                       ImageSpec {node.icon.file, node.icon.source, std::nullopt, {}, 255});
            painter.setOpacity(1.0);
        }
        TextStyle style;
        style.font = fontOf(node);
        style.color = !enabled ? m_tree.look().disabledTextColor
                               : (node.textColor.isValid() ? node.textColor : m_tree.m_itemTextColor);
        style.ellipsis = true;
        // A category's count stays on view however narrow the tree: the name gives way.
        const QString shown = elideKeepingCount(node.text, QFontMetrics(style.font), parts.text.width());
        style.markup = false;
        drawMarkupText(painter, parts.text, shown, style, m_tree.resources().fonts);
        painter.restore();
    }

    TreeUI& m_tree;
    TreeNode* m_hot = nullptr;
};

TreeUI::TreeUI(QWidget* parent)
    : VerticalLayoutUI(parent)
    , m_view(new TreeView(*this))
{ }

TreeUI::~TreeUI() = default;

bool TreeUI::applyAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("itemheight") || name == QLatin1String("indent")) {
        const std::optional<int> number = parseInt(value);
        if (!number || *number < 0) {
            return false;
        }
        (name == QLatin1String("indent") ? m_indent : m_itemHeight) = *number;
        return true;
    }
    const std::pair<const char*, QColor*> colors[] = {
        {"itemtextcolor", &m_itemTextColor},
        {"itemselectedbkcolor", &m_selectedBkColor},
        {"itemhotbkcolor", &m_hotBkColor},
    };
    for (const auto& [key, target] : colors) {
        if (name == QLatin1String(key)) {
            const std::optional<QColor> color = parseColor(value);
            *target = color.value_or(*target);
            return color.has_value();
        }
    }
    return VerticalLayoutUI::applyAttribute(name, value);
}

void TreeUI::prepareNode(TreeNode&) const { }

TreeNode* TreeUI::addNode(TreeNode* parent, const QString& text, const QString& styleName,
                          const ImageSpec& icon)
{
    auto node = std::make_unique<TreeNode>();
    node->text = text;
    node->icon = icon;
    prepareNode(*node);
    if (const auto style = resources().styles.find(styleName); style != resources().styles.end()) {
        for (const auto& [key, value] : style->second) {
            const QString attribute = key.toLower();
            if (attribute == QLatin1String("font")) {
                node->font = parseInt(value).value_or(-1);
            } else if (attribute == QLatin1String("textcolor")) {
                node->textColor = parseColor(value).value_or(QColor());
            } else if (attribute == QLatin1String("height")) {
                node->height = parseInt(value).value_or(0);
            } else if (attribute == QLatin1String("checkbox")) {
                node->hasCheckBox = parseBool(value).value_or(false);
            }
        }
    }
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent->item) : new QTreeWidgetItem(m_view);
    item->setData(0, nodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node.get())));
    item->setExpanded(true);
    node->item = item;
    m_nodes.push_back(std::move(node));
    return m_nodes.back().get();
}

void TreeUI::removeAllNodes()
{
    m_selected = nullptr;
    m_view->clear();
    m_nodes.clear();
}

TreeNode* TreeUI::nodeOf(const QTreeWidgetItem* item) const
{
    if (item == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<TreeNode*>(item->data(0, nodeRole).value<quintptr>());
}

std::vector<TreeNode*> TreeUI::topNodes() const
{
    std::vector<TreeNode*> nodes;
    for (int index = 0; index < m_view->topLevelItemCount(); ++index) {
        nodes.push_back(nodeOf(m_view->topLevelItem(index)));
    }
    return nodes;
}

std::vector<TreeNode*> TreeUI::children(const TreeNode* node) const
{
    std::vector<TreeNode*> nodes;
    for (int index = 0; node != nullptr && index < node->item->childCount(); ++index) {
        nodes.push_back(nodeOf(node->item->child(index)));
    }
    return nodes;
}

TreeNode* TreeUI::parentNode(const TreeNode* node) const
{
    return node != nullptr ? nodeOf(node->item->parent()) : nullptr;
}

void TreeUI::setNodeText(TreeNode* node, const QString& text)
{
    runOnGuiThread(*this, [this, node, text] {
        node->text = text;
        m_view->viewport()->update();
    });
}

void TreeUI::setNodeCheck(TreeNode* node, CheckState state)
{
    runOnGuiThread(*this, [this, node, state] {
        node->check = state;
        m_view->viewport()->update();
    });
}

void TreeUI::setNodeVisible(TreeNode* node, bool visible)
{
    runOnGuiThread(*this, [node, visible] {
        node->visible = visible;
        node->item->setHidden(!visible);
    });
}

void TreeUI::setNodeEnabled(TreeNode* node, bool enabled)
{
    runOnGuiThread(*this, [this, node, enabled] {
        node->enabled = enabled;
        m_view->viewport()->update();
    });
}

void TreeUI::setNodeTag(TreeNode* node, quintptr tag)
{
    runOnGuiThread(*this, [node, tag] { node->tag = tag; });
}

void TreeUI::setExpanded(TreeNode* node, bool expanded)
{
    runOnGuiThread(*this, [node, expanded] { node->item->setExpanded(expanded); });
}

void TreeUI::selectNode(TreeNode* node)
{
    runOnGuiThread(*this, [this, node] { changeSelection(node); });
}

void TreeUI::changeSelection(TreeNode* node)
{
    if (node == m_selected) {
        return;
    }
    m_selected = node;
    m_view->viewport()->update();
    notify(events::itemSelect, 0, 0, node);
}

TreeNode* TreeUI::selectedNode() const
{
    return m_selected;
}

bool TreeUI::isExpanded(const TreeNode* node) const
{
    return node->item->isExpanded();
}

void TreeUI::clickCheck(TreeNode* node)
{
    if (node == nullptr || !node->hasCheckBox || !node->enabled) {
        return;
    }
    node->check = node->check == CheckState::Checked ? CheckState::Unchecked : CheckState::Checked;
    m_view->viewport()->update();
    notify(events::checkBoxSelectChanged, static_cast<qint64>(node->check), 0, node);
}

QRect TreeUI::nodeRect(const TreeNode* node) const
{
    return node != nullptr ? m_view->visualItemRect(node->item) : QRect();
}

QString TreeUI::nodeToolTip(const QPoint& point) const
{
    return m_view->cutTextAt(point);
}

QRect TreeUI::checkBoxRect(const TreeNode* node) const
{
    if (node == nullptr || !node->hasCheckBox) {
        return QRect();
    }
    return m_view->geometryOf(*node, nodeRect(node)).box;
}

QWidget* TreeUI::viewport() const
{
    return m_view->viewport();
}

CFileTreeUI::CFileTreeUI(QWidget* parent)
    : TreeUI(parent)
{ }

void CFileTreeUI::prepareNode(TreeNode& node) const
{
    node.hasCheckBox = true;
}

void CFileTreeUI::setCheckWithChildren(TreeNode* node, CheckState state)
{
    if (node == nullptr) {
        return;
    }
    setNodeCheck(node, state);
    for (TreeNode* child : children(node)) {
        setCheckWithChildren(child, state);
    }
}

CheckState CFileTreeUI::stateFromChildren(const TreeNode* node) const
{
    const std::vector<TreeNode*> below = children(node);
    if (below.empty()) {
        return node->check;
    }
    int ticked = 0;
    int partly = 0;
    for (const TreeNode* child : below) {
        ticked += child->check == CheckState::Checked ? 1 : 0;
        partly += child->check == CheckState::Partial ? 1 : 0;
    }
    if (ticked == static_cast<int>(below.size())) {
        return CheckState::Checked;
    }
    return ticked == 0 && partly == 0 ? CheckState::Unchecked : CheckState::Partial;
}

} // namespace lumidex::toolkit
