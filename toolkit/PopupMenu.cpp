// Pop-up menus on QMenu, styled like the rest of the skin.
#include "toolkit/PopupMenu.h"

#include "toolkit/AttributeValues.h"
#include "toolkit/ImageSpec.h"
#include "toolkit/SkinImages.h"
#include "toolkit/SkinPackage.h"
#include "toolkit/WindowImplBase.h"
#include "toolkit/XmlTree.h"

#include <QAction>
#include <QPixmap>

#include <cstdio>

namespace lumidex::toolkit {

namespace {

bool isTag(const XmlElement& element, const char* tag)
{
    return element.tag.compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
}

QString menuStyle(int itemHeight, int radius, const QFont& font)
{
    const int vertical = std::max(0, (itemHeight - QFontMetrics(font).height()) / 2);
    return QStringLiteral(
               "QMenu { background: #FFFFFF; border: 1px solid #D5DBE3; border-radius: %1px; padding: 4px; }"
               " QMenu::item { padding: %2px 28px %2px 10px; color: #333333; border-radius: 3px; }"
               " QMenu::item:selected { background: #E1EEFC; color: #1F6FC5; }"
               " QMenu::item:disabled { color: #A0A0A0; }"
               " QMenu::icon { padding-left: 8px; }"
               " QMenu::separator { height: 1px; background: #E6EAF0; margin: 4px 6px; }"
               " QMenu::right-arrow { width: 8px; height: 8px; right: 10px; }")
        .arg(radius)
        .arg(vertical);
}

} // namespace

PopupMenu::PopupMenu(const QString& layoutPath, WindowImplBase& owner)
    : m_owner(&owner)
    , m_menu(std::make_unique<QMenu>(&owner))
    , m_resources(std::make_shared<LayoutResources>())
{
    m_menu->setWindowFlags(m_menu->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    m_menu->setAttribute(Qt::WA_TranslucentBackground);
    int radius = 4;

    const std::optional<QByteArray> bytes = SkinPackage::embedded().read(layoutPath);
    if (!bytes) {
        std::fprintf(stderr, "menu %s: not in the skin package\n", qUtf8Printable(layoutPath));
        return;
    }
    const XmlDocument document = parseXml(*bytes);
    if (!document.error.isEmpty()) {
        std::fprintf(stderr, "menu %s line %lld: malformed XML: %s\n", qUtf8Printable(layoutPath),
                     static_cast<long long>(document.errorLine), qUtf8Printable(document.error));
    }
    const XmlElement* menu = nullptr;
    if (isTag(document.root, "Window")) {
        radius =
            parseInt(document.root.attribute(QStringLiteral("roundcorner")).section(QLatin1Char(','), 0, 0))
                .value_or(radius);
        for (const XmlElement& child : document.root.children) {
            if (isTag(child, "Font")) {
                FontSpec font;
                font.family = child.attribute(QStringLiteral("name")).isEmpty()
                    ? font.family
                    : child.attribute(QStringLiteral("name"));
                font.pixelSize = parseInt(child.attribute(QStringLiteral("size"))).value_or(font.pixelSize);
                font.bold = parseBool(child.attribute(QStringLiteral("bold"))).value_or(false);
                m_resources->fonts.add(font,
                                       parseBool(child.attribute(QStringLiteral("default"))).value_or(false));
            } else if (isTag(child, "Menu") && menu == nullptr) {
                menu = &child;
            }
        }
    } else if (isTag(document.root, "Menu")) {
        menu = &document.root;
    }
    if (m_resources->fonts.size() == 0) {
        m_resources->fonts.add(FontSpec(), true);
    }
    m_menu->setFont(m_resources->fonts.defaultFont());
    if (menu == nullptr) {
        std::fprintf(stderr, "menu %s: no <Menu> element\n", qUtf8Printable(layoutPath));
        return;
    }
    m_menu->setObjectName(menu->attribute(QStringLiteral("name")));
    m_itemHeight = parseInt(menu->attribute(QStringLiteral("itemheight"))).value_or(m_itemHeight);
    if (const std::optional<int> width = parseInt(menu->attribute(QStringLiteral("width")))) {
        m_menu->setMinimumWidth(*width);
    }
    m_menu->setStyleSheet(menuStyle(m_itemHeight, radius, m_menu->font()));
    build(*menu, *m_menu);
}

PopupMenu::~PopupMenu() = default;

QAction* PopupMenu::addItem(QMenu& into, const QString& name, const QString& text)
{
    QAction* action = into.addAction(text);
    action->setObjectName(name);
    QObject::connect(action, &QAction::triggered, m_menu.get(), [this, name] { trigger(name); });
    if (!name.isEmpty()) {
        m_items[name] = action;
    }
    return action;
}

void PopupMenu::build(const XmlElement& element, QMenu& into)
{
    for (const XmlElement& child : element.children) {
        if (isTag(child, "MenuSeparator")) {
            into.addSeparator();
            continue;
        }
        if (!isTag(child, "MenuElement")) {
            std::fprintf(stderr, "menu line %lld: unknown element <%s>\n", static_cast<long long>(child.line),
                         qUtf8Printable(child.tag));
            continue;
        }
        const QString name = child.attribute(QStringLiteral("name"));
        const QString text = child.attribute(QStringLiteral("text"));
        QAction* action = nullptr;
        // submenu="true" gives an item its arrow before the program fills the submenu.
        const bool hasSubmenu =
            !child.children.empty() || parseBool(child.attribute(QStringLiteral("submenu"))).value_or(false);
        if (hasSubmenu) {
            auto* submenu = new QMenu(text, &into);
            submenu->setObjectName(name);
            submenu->setFont(m_menu->font());
            submenu->setWindowFlags(submenu->windowFlags() | Qt::FramelessWindowHint |
                                    Qt::NoDropShadowWindowHint);
            submenu->setAttribute(Qt::WA_TranslucentBackground);
            build(child, *submenu);
            action = into.addMenu(submenu);
            action->setObjectName(name);
            if (!name.isEmpty()) {
                m_items[name] = action;
            }
        } else {
            action = addItem(into, name, text);
        }
        const ImageSpec icon = parseImageSpec(child.attribute(QStringLiteral("icon")));
        if (!icon.isEmpty()) {
            const QImage picture = cutImage(icon);
            if (!picture.isNull()) {
                action->setIcon(QIcon(QPixmap::fromImage(picture)));
            }
        }
        if (const std::optional<bool> checked = parseBool(child.attribute(QStringLiteral("checked")))) {
            action->setCheckable(true);
            action->setChecked(*checked);
        }
        if (const std::optional<bool> visible = parseBool(child.attribute(QStringLiteral("visible")))) {
            action->setVisible(*visible);
        }
    }
}

QStringList PopupMenu::itemNames() const
{
    QStringList names;
    for (const auto& entry : m_items) {
        names.append(entry.first);
    }
    return names;
}

QString PopupMenu::itemText(const QString& name) const
{
    const auto found = m_items.find(name);
    return found != m_items.end() && found->second ? found->second->text() : QString();
}

bool PopupMenu::isItemVisible(const QString& name) const
{
    const auto found = m_items.find(name);
    return found != m_items.end() && found->second && found->second->isVisible();
}

bool PopupMenu::isItemChecked(const QString& name) const
{
    const auto found = m_items.find(name);
    return found != m_items.end() && found->second && found->second->isChecked();
}

void PopupMenu::setItemText(const QString& name, const QString& text)
{
    if (const auto found = m_items.find(name); found != m_items.end() && found->second) {
        found->second->setText(text);
    }
}

void PopupMenu::setItemVisible(const QString& name, bool visible)
{
    if (const auto found = m_items.find(name); found != m_items.end() && found->second) {
        found->second->setVisible(visible);
    }
}

void PopupMenu::setItemChecked(const QString& name, bool checked)
{
    if (const auto found = m_items.find(name); found != m_items.end() && found->second) {
        found->second->setCheckable(true);
        found->second->setChecked(checked);
    }
}

void PopupMenu::addSubItem(const QString& parentName, const QString& name, const QString& text, bool checked)
{
    const auto found = m_items.find(parentName);
    if (found == m_items.end() || !found->second) {
        return;
    }
    QAction* parent = found->second;
    QMenu* submenu = parent->menu();
    if (submenu == nullptr) {
        submenu = new QMenu(parent->text(), m_menu.get());
        submenu->setFont(m_menu->font());
        submenu->setStyleSheet(m_menu->styleSheet());
        submenu->setWindowFlags(submenu->windowFlags() | Qt::FramelessWindowHint |
                                Qt::NoDropShadowWindowHint);
        submenu->setAttribute(Qt::WA_TranslucentBackground);
        parent->setMenu(submenu);
    }
    QAction* item = addItem(*submenu, name, text);
    item->setCheckable(true);
    item->setChecked(checked);
}

void PopupMenu::clearSubItems(const QString& parentName)
{
    const auto found = m_items.find(parentName);
    if (found == m_items.end() || !found->second || found->second->menu() == nullptr) {
        return;
    }
    for (QAction* action : found->second->menu()->actions()) {
        m_items.erase(action->objectName());
    }
    found->second->menu()->clear();
}

void PopupMenu::popup(const QPoint& globalPosition)
{
    m_menu->popup(globalPosition);
}

void PopupMenu::trigger(const QString& name)
{
    const auto found = m_items.find(name);
    if (found == m_items.end() || !found->second || !found->second->isVisible() ||
        !found->second->isEnabled()) {
        return;
    }
    m_menu->hide();
    deliver(Notification {events::itemClick, name, nullptr, 0, 0, nullptr});
}

void PopupMenu::deliver(const Notification& notification)
{
    if (m_owner) {
        m_owner->deliver(notification);
    }
}

} // namespace lumidex::toolkit
