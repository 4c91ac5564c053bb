// The assist menu's items and what they mean.
#include "app/AssistMenu.h"

#include "app/LanguageSettings.h"

namespace lumidex::app {

namespace {

const QString languageItem = QStringLiteral("item_language");

} // namespace

AssistMenu::AssistMenu(toolkit::WindowImplBase& owner, const LanguageSettings& texts)
    : m_texts(texts)
    , m_menu(QStringLiteral("xml\\menu_assist.xml"), owner)
{
    refresh();
}

void AssistMenu::refresh()
{
    const TextSection section = m_texts.section("MenuWnd");
    for (const auto& [name, text] : section.entries()) {
        const QString item = QString::fromStdString(name);
        if (m_menu.hasItem(item)) {
            m_menu.setItemText(item, QString::fromStdString(text));
        }
    }
    m_menu.setItemVisible(QStringLiteral("item_faq"), false);
    m_menu.clearSubItems(languageItem);
    const std::string current = m_texts.currentLanguage();
    for (const LanguageEntry& language : m_texts.languageList()) {
        m_menu.addSubItem(languageItem, QString::fromStdString(language.name),
                          QString::fromStdString(language.label), language.name == current);
    }
    // Without languages to offer the item would open an empty submenu.
    m_menu.setItemVisible(languageItem, !m_texts.languageList().empty());
}

void AssistMenu::popup(const QPoint& globalPosition)
{
    refresh();
    m_menu.popup(globalPosition);
}

AssistMenu::Choice AssistMenu::choiceOf(const QString& itemName) const
{
    static const std::pair<const char*, Action> items[] = {
        {"item_help", Action::OpenUserGuide}, {"item_faq", Action::OpenUserGuide},
        {"item_about", Action::OpenAbout},    {"item_support", Action::OpenSupport},
        {"item_exit", Action::Exit},
    };
    for (const auto& [name, action] : items) {
        if (itemName == QLatin1String(name)) {
            return {action, {}};
        }
    }
    const std::string name = itemName.toStdString();
    for (const LanguageEntry& language : m_texts.languageList()) {
        if (language.name == name) {
            return {Action::ChooseLanguage, name};
        }
    }
    return {};
}

} // namespace lumidex::app
