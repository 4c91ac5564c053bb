// The assist menu of the main window's title bar ("xml\menu_assist.xml", menu "menu_assist"):
// its texts come from section "MenuWnd", "item_faq" is hidden, and the language submenu lists
// the languages of config.ini with a check mark on the current one. Choosing an item sends
// "itemclick" with the item's name to the owner window, which asks choiceOf what it means: Help
// (and the hidden FAQ) opens the user guide that ships with the program, Support its
// troubleshooting page, About the About box.
#pragma once

#include "toolkit/PopupMenu.h"

#include <string>

namespace lumidex::app {

class LanguageSettings;

class AssistMenu
{
public:
    enum class Action
    {
        None,
        OpenUserGuide,
        OpenAbout,
        OpenSupport,
        ChooseLanguage,
        Exit
    };

    struct Choice
    {
        Action action = Action::None;
        std::string language; // for ChooseLanguage: the language's file name
    };

    AssistMenu(toolkit::WindowImplBase& owner, const LanguageSettings& texts);

    // Brings texts, hidden items and the language list up to date and shows the menu with its
    // top-left corner at `globalPosition`.
    void popup(const QPoint& globalPosition);

    // What choosing the item `itemName` asks for.
    Choice choiceOf(const QString& itemName) const;

    toolkit::PopupMenu& menu() { return m_menu; }

private:
    void refresh();

    const LanguageSettings& m_texts;
    toolkit::PopupMenu m_menu;
};

} // namespace lumidex::app
