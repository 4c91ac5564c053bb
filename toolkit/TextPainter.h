// Drawing and measuring texts with inline markup inside a rectangle: alignment, word wrap or a
// single line cut with an ellipsis, and the fonts of the window's font table.
#pragma once

#include "toolkit/FontTable.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QString>

namespace lumidex::toolkit {

struct TextStyle
{
    QFont font;
    QColor color = QColor(0x33, 0x33, 0x33);
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;     // break lines at word boundaries
    bool ellipsis = false; // single line: cut the end with "…" when it does not fit
    bool markup = true;    // false: braces are shown as they stand, no tag is read
};

// Draws `text` (with markup) into `rect`, clipped to it.
void drawMarkupText(QPainter& painter, const QRect& rect, const QString& text, const TextStyle& style,
                    const FontTable& fonts);

// The size `text` takes at `width` (ignored unless the style wraps).
QSize measureMarkupText(const QString& text, const TextStyle& style, const FontTable& fonts, int width);

// A one-line text cut to `width`: a text that ends in a count in brackets ("Messages
// Attachments (1024)") keeps the count whole and cuts the name before it with "…"; any other
// text is cut at its end. Returns the text unchanged when it fits.
QString elideKeepingCount(const QString& text, const QFontMetrics& metrics, int width);

} // namespace lumidex::toolkit
