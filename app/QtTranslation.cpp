/*
 * Keeps one Qt translator installed that matches the language of a LanguageSettings object. The
 * constructor loads the current language and registers a change handler. Each change removes the
 * old translation before loading qtbase_<code> from Qt's translations folder. The destructor
 * clears the handler, so the captured this is no longer called, and removes whatever is still
 * installed.
 */
#include "app/QtTranslation.h"

#include "app/LanguageSettings.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include <utility>

namespace lumidex::app {

namespace {

// The language files with a translation of Qt's texts, by Qt's code.
constexpr std::pair<std::string_view, const char*> qtLocales[] = {
    {"German", "de"},
};

} // namespace

QtTranslation::QtTranslation(LanguageSettings& texts)
    : m_texts(texts)
{
    follow(m_texts.currentLanguage());
    m_texts.setChangeHandler([this](const std::string& language) { follow(language); });
}

QtTranslation::~QtTranslation()
{
    m_texts.setChangeHandler({});
    if (m_installed) {
        QCoreApplication::removeTranslator(&m_translator);
    }
}

QString QtTranslation::localeOf(std::string_view language)
{
    for (const auto& [name, code] : qtLocales) {
        if (name == language) {
            return QString::fromLatin1(code);
        }
    }
    return {};
}

void QtTranslation::follow(std::string_view language)
{
    // The old translation is removed first, so a language with no code, or whose file fails to
    // load, leaves none installed.
    if (m_installed) {
        QCoreApplication::removeTranslator(&m_translator);
        m_installed = false;
    }
    const QString code = localeOf(language);
    if (!code.isEmpty() &&
        m_translator.load(QStringLiteral("qtbase_") + code,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        m_installed = QCoreApplication::installTranslator(&m_translator);
    }
}

} // namespace lumidex::app
