/*
 * Fills the words the item lists show from the current language's message keys, leaving a field as
 * ListWords has it when its key is missing or empty. It also takes the decimal mark from the Qt
 * locale that QtTranslation maps the language to.
 */
#include "app/ListWords.h"

#include "app/LanguageSettings.h"
#include "app/QtTranslation.h"

#include <QLocale>

namespace lumidex::app {

namespace {

void take(const LanguageSettings& texts, const char* key, std::string& word)
{
    std::string text = texts.message(key);
    // An empty text counts as absent, so a blank message never replaces the word already there.
    if (!text.empty()) {
        word = std::move(text);
    }
}

} // namespace

char decimalMarkOf(const LanguageSettings& texts)
{
    const QString code = QtTranslation::localeOf(texts.currentLanguage());
    const QString mark = code.isEmpty() ? QStringLiteral(".") : QLocale(code).decimalPoint();
    // A mark that is not one ASCII character, or a language with no locale code, gives '.'.
    return mark.size() == 1 && mark.at(0).unicode() < 0x80 ? static_cast<char>(mark.at(0).unicode()) : '.';
}

ListWords listWordsOf(const LanguageSettings& texts)
{
    ListWords words;
    take(texts, "MSG1501", words.call.outgoing);
    take(texts, "MSG1502", words.call.incoming);
    take(texts, "MSG1503", words.call.missed);
    take(texts, "MSG1504", words.call.canceled);
    take(texts, "MSG1505", words.call.units.hour);
    take(texts, "MSG1506", words.call.units.minute);
    take(texts, "MSG1507", words.call.units.second);
    take(texts, "MSG1508", words.deleted);
    take(texts, "MSG1509", words.normal);
    take(texts, "MSG1510", words.folder);
    take(texts, "MSG1519", words.me);
    take(texts, "MSG1520", words.noName);
    take(texts, "MSG1522", words.unknown);
    take(texts, "MSG1523", words.yes);
    take(texts, "MSG1524", words.no);
    take(texts, "MSG1525", words.bookmarks);
    take(texts, "MSG1526", words.history);
    take(texts, "MSG1527", words.readingList);
    words.decimalMark = decimalMarkOf(texts);
    return words;
}

} // namespace lumidex::app
