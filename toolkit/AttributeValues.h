// Parsers for the attribute values of layout files: numbers, flags, colours, sizes,
// rectangles given as "l,t,r,b" and margins. Each returns nothing for a value it cannot read, so
// the caller can say on stderr which attribute was wrong and keep its default.
#pragma once

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QStringView>

#include <optional>
#include <vector>

namespace lumidex::toolkit {

// A decimal integer, with optional sign and blanks around it.
std::optional<int> parseInt(QStringView text);

// "true" or "false" (any case); also "1" and "0".
std::optional<bool> parseBool(QStringView text);

// "#RRGGBB" or "#AARRGGBB" (the alpha first, as layouts write it); "0x" works like "#".
std::optional<QColor> parseColor(QStringView text);

// "w,h" with both values >= 0.
std::optional<QSize> parseSize(QStringView text);

// "l,t,r,b" as edge coordinates: the rectangle from (l,t) up to but not including (r,b).
// Right below left or bottom below top is refused.
std::optional<QRect> parseEdgeRect(QStringView text);

// "l,t,r,b" as four margins, each >= 0; a single number sets all four.
std::optional<QMargins> parseMargins(QStringView text);

// Comma-separated integers, exactly `count` of them.
std::optional<std::vector<int>> parseIntList(QStringView text, int count);

} // namespace lumidex::toolkit
