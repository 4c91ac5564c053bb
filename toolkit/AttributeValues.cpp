// Attribute value parsers (see the header for the accepted forms).
#include "toolkit/AttributeValues.h"

#include <QString>

#include <vector>

namespace lumidex::toolkit {

// Trims blanks, then reads base 10. Empty text, any non-digit or a value outside int range leaves
// ok false. Example: " -12 " gives -12, "12px" gives nothing.
std::optional<int> parseInt(QStringView text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

std::optional<bool> parseBool(QStringView text)
{
    const QStringView value = text.trimmed();
    // Case is ignored only for the words; "1" and "0" must match exactly after trimming. So "TRUE"
    // is read but "yes" or "01" is not.
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1")) {
        return true;
    }
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || value == QLatin1String("0")) {
        return false;
    }
    return std::nullopt;
}

std::optional<QColor> parseColor(QStringView text)
{
    QStringView value = text.trimmed();
    // A prefix is required: a bare "FF0000" is refused rather than guessed.
    if (value.startsWith(QLatin1Char('#'))) {
        value = value.mid(1);
    } else if (value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        value = value.mid(2);
    } else {
        return std::nullopt;
    }
    // Only 6 or 8 hex digits are taken, so a short form such as "#FFF" is refused.
    if (value.size() != 6 && value.size() != 8) {
        return std::nullopt;
    }
    bool ok = false;
    const uint number = value.toUInt(&ok, 16);
    if (!ok) {
        return std::nullopt;
    }
    // The low 24 bits are RGB; with 8 digits the top byte is alpha. Example: "#80FF0000" gives
    // 0x80FF0000, which is red with alpha 0x80 = 128. A 6-digit value is fully opaque.
    QColor color = QColor::fromRgb(QRgb(number & 0xFFFFFFu));
    color.setAlpha(value.size() == 8 ? int(number >> 24) : 255);
    return color;
}

std::optional<std::vector<int>> parseIntList(QStringView text, int count)
{
    std::vector<int> numbers;
    // Each piece goes through parseInt, so blanks around commas are allowed. An empty piece fails
    // the whole list: "1,,2" fails, and so does empty text, which splits into one empty piece.
    for (QStringView piece : text.split(QLatin1Char(','))) {
        const std::optional<int> number = parseInt(piece);
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
    }
    // The count is checked only after every piece has parsed, so "1,2,3" with count 2 is refused.
    if (static_cast<int>(numbers.size()) != count) {
        return std::nullopt;
    }
    return numbers;
}

std::optional<QSize> parseSize(QStringView text)
{
    const auto numbers = parseIntList(text, 2);
    if (!numbers || (*numbers)[0] < 0 || (*numbers)[1] < 0) {
        return std::nullopt;
    }
    return QSize((*numbers)[0], (*numbers)[1]);
}

std::optional<QRect> parseEdgeRect(QStringView text)
{
    const auto numbers = parseIntList(text, 4);
    if (!numbers) {
        return std::nullopt;
    }
    const auto& n = *numbers;
    // Equal edges are allowed and give a zero-width or zero-height rectangle.
    if (n[2] < n[0] || n[3] < n[1]) {
        return std::nullopt;
    }
    // Example: "10,20,30,50" gives x 10, y 20, width 20, height 30.
    return QRect(n[0], n[1], n[2] - n[0], n[3] - n[1]);
}

std::optional<QMargins> parseMargins(QStringView text)
{
    // The single-number form is tried first. Text with commas fails parseInt and falls through to
    // the four-value list.
    if (const std::optional<int> single = parseInt(text)) {
        if (*single < 0) {
            return std::nullopt;
        }
        return QMargins(*single, *single, *single, *single);
    }
    const auto numbers = parseIntList(text, 4);
    if (!numbers) {
        return std::nullopt;
    }
    // One negative value refuses all four margins.
    for (int number : *numbers) {
        if (number < 0) {
            return std::nullopt;
        }
    }
    const auto& n = *numbers;
    return QMargins(n[0], n[1], n[2], n[3]);
}

} // namespace lumidex::toolkit
