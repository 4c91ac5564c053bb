// Layout resources and style values.
#include "toolkit/LayoutResources.h"

namespace lumidex::toolkit {

std::shared_ptr<const LayoutResources> LayoutResources::fallback()
{
    static const std::shared_ptr<const LayoutResources> resources = [] {
        auto made = std::make_shared<LayoutResources>();
        made->fonts.add(FontSpec(), true);
        return made;
    }();
    return resources;
}

// Reads pairs left to right from `at`, skipping leading blanks. For a='1' b="2" it yields (a, 1)
// then (b, 2). A value runs to the next quote of the same kind, so it may hold the other kind of
// quote but never its own.
AttributeList parseStyleValue(const QString& text)
{
    AttributeList list;
    qsizetype at = 0;
    while (true) {
        while (at < text.size() && text[at].isSpace()) {
            ++at;
        }
        const qsizetype equals = text.indexOf(QLatin1Char('='), at);
        if (equals < 0 || equals + 1 >= text.size()) {
            break;
        }
        const QChar quote = text[equals + 1];
        if (quote != QLatin1Char('\'') && quote != QLatin1Char('"')) {
            break;
        }
        const qsizetype close = text.indexOf(quote, equals + 2);
        if (close < 0) {
            break;
        }
        const QString key = text.mid(at, equals - at).trimmed();
        // The key is everything between `at` and '=', trimmed. So a stray word before a pair, as
        // in junk a='1', gives the key "junk a" and ends the list there.
        if (key.isEmpty() || key.contains(QLatin1Char(' '))) {
            break;
        }
        list.emplace_back(key, text.mid(equals + 2, close - equals - 2));
        at = close + 1;
    }
    return list;
}

} // namespace lumidex::toolkit
