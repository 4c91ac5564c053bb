// A pop-up menu built from a menu layout of the skin package: a <Window> with its fonts and one
// <Menu> of <MenuElement> items (icons, check marks, submenus) and <MenuSeparator> lines.
// Choosing an item sends "itemclick" with the item's name to the owner window, which routes it
// like any notification. Items are found by name to change their text, visibility and check.
#pragma once

#include "toolkit/LayoutResources.h"
#include "toolkit/Notification.h"

#include <QMenu>
#include <QPointer>

#include <map>
#include <memory>

namespace lumidex::toolkit {

class WindowImplBase;
struct XmlElement;

class PopupMenu : public NotificationSink
{
public:
    // Builds the menu from `layoutPath`; a missing or broken layout gives an empty menu and a
    // line on stderr.
    PopupMenu(const QString& layoutPath, WindowImplBase& owner);
    ~PopupMenu() override;

    QMenu& menu() { return *m_menu; }

    bool hasItem(const QString& name) const { return m_items.count(name) != 0; }
    QStringList itemNames() const;
    QString itemText(const QString& name) const;
    bool isItemVisible(const QString& name) const;
    bool isItemChecked(const QString& name) const;

    void setItemText(const QString& name, const QString& text);
    void setItemVisible(const QString& name, bool visible);
    void setItemChecked(const QString& name, bool checked);

    // Adds an item to the submenu of `parentName` (made when the item has none yet).
    void addSubItem(const QString& parentName, const QString& name, const QString& text,
                    bool checked = false);
    void clearSubItems(const QString& parentName);

    // Shows the menu with its top-left corner at `globalPosition`, without waiting.
    void popup(const QPoint& globalPosition);

    // Acts as if the user chose the item (tests use it); nothing for a hidden or unknown item.
    void trigger(const QString& name);

    // NotificationSink: the owner window routes the menu's notifications.
    void deliver(const Notification& notification) override;

private:
    void build(const XmlElement& element, QMenu& into);
    QAction* addItem(QMenu& into, const QString& name, const QString& text);

    QPointer<WindowImplBase> m_owner;
    std::unique_ptr<QMenu> m_menu;
    std::shared_ptr<LayoutResources> m_resources;
    std::map<QString, QPointer<QAction>> m_items;
    int m_itemHeight = 30;
};

} // namespace lumidex::toolkit
