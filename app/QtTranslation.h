// Qt's own texts (the buttons and labels of its file chooser, print dialog and standard buttons)
// in the program's language. Debian's qt6-translations-l10n holds them as qtbase_<code>.qm in
// Qt's translations folder; English needs none, and a language without a file keeps Qt's English.
#pragma once

#include <QString>
#include <QTranslator>

#include <string_view>

namespace lumidex::app {

class LanguageSettings;

class QtTranslation
{
public:
    // Loads the translation of the language of `texts` now, and another whenever the language
    // changes, until it goes. GUI thread, after the application object is made.
    explicit QtTranslation(LanguageSettings& texts);
    ~QtTranslation();
    QtTranslation(const QtTranslation&) = delete;
    QtTranslation& operator=(const QtTranslation&) = delete;

    // Qt's code of a language file's name ("German": "de"); empty for English and for a language
    // Qt has no translation of here.
    static QString localeOf(std::string_view language);

    // Whether a translation is loaded and installed.
    bool isInstalled() const { return m_installed; }

private:
    void follow(std::string_view language);

    LanguageSettings& m_texts;
    QTranslator m_translator;
    bool m_installed = false;
};

} // namespace lumidex::app
