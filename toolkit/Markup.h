// The inline markup of layout and language texts: {u}...{/u} underlines, {c #RRGGBB}...{/c}
// colours, {f N}...{/f} switches to font N of the window's font table. Tags nest; the text is
// cut into runs of one format each.
#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace lumidex::toolkit {

struct TextRun
{
    QString text;
    bool underline = false;
    std::optional<QColor> color; // none: the control's text colour
    int font = -1;               // -1: the control's font

    bool operator==(const TextRun&) const = default;
};

// Splits a text into runs. Contract: never fails. An unknown or malformed tag ("{x}",
// "{c red}", "{f}") and a closing tag whose opening tag is not open are kept as plain text;
// tags still open at the end close there; empty runs are dropped and neighbouring runs of the
// same format are joined.
std::vector<TextRun> parseMarkup(QStringView text);

// The text without its tags.
QString plainText(QStringView text);

} // namespace lumidex::toolkit
