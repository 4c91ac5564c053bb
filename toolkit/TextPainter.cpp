// Text layout on QTextLayout, one format range per markup run.
#include "toolkit/TextPainter.h"

#include "toolkit/Markup.h"

#include <QRegularExpression>
#include <QTextLayout>

namespace lumidex::toolkit {

namespace {

struct PreparedText
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
};

PreparedText prepare(const QString& markup, const TextStyle& style, const FontTable& fonts)
{
    PreparedText prepared;
    std::vector<TextRun> runs;
    if (style.markup) {
        runs = parseMarkup(markup);
    } else {
        runs.push_back(TextRun {markup, false, std::nullopt, -1});
    }
    for (const TextRun& run : runs) {
        QTextCharFormat format;
        format.setFont(run.font >= 0 ? fonts.font(run.font) : style.font);
        format.setForeground(run.color.value_or(style.color));
        if (run.underline) {
            format.setFontUnderline(true);
        }
        QString piece = run.text;
        piece.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
        piece.replace(QLatin1Char('\n'), QChar::LineSeparator);
        prepared.formats.append(
            {static_cast<int>(prepared.text.size()), static_cast<int>(piece.size()), format});
        prepared.text += piece;
    }
    return prepared;
}

// Lays the text out at `width`; returns the height used.
qreal layoutLines(QTextLayout& layout, const TextStyle& style, qreal width)
{
    QTextOption option(style.align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(style.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

qreal naturalWidth(const QTextLayout& layout)
{
    qreal widest = 0;
    for (int index = 0; index < layout.lineCount(); ++index) {
        widest = std::max(widest, layout.lineAt(index).naturalTextWidth());
    }
    return widest;
}

// Cuts a single-line text so that it and an ellipsis fit into `width`.
PreparedText elide(const PreparedText& prepared, const TextStyle& style, qreal width)
{
    QTextLayout probe(prepared.text, style.font);
    probe.setFormats(prepared.formats);
    // Measured from the left edge: in a centred line as wide as the probe, the cut point would
    // fall before the text begins and nothing of it would be kept.
    TextStyle leftAligned = style;
    leftAligned.align = Qt::AlignLeft | Qt::AlignVCenter;
    layoutLines(probe, leftAligned, 1e6);
    if (probe.lineCount() == 0 || naturalWidth(probe) <= width) {
        return prepared;
    }
    const QString ellipsis(QChar(0x2026));
    const qreal ellipsisWidth = QFontMetricsF(style.font).horizontalAdvance(ellipsis);
    const int keep = std::max(
        0,
        probe.lineAt(0).xToCursor(std::max<qreal>(0, width - ellipsisWidth), QTextLine::CursorOnCharacter));
    PreparedText cut;
    cut.text = prepared.text.left(keep) + ellipsis;
    for (QTextLayout::FormatRange range : prepared.formats) {
        if (range.start >= keep) {
            break;
        }
        range.length = std::min(range.length, keep - range.start);
        cut.formats.append(range);
    }
    if (!cut.formats.isEmpty()) {
        cut.formats.last().length += 1;
    }
    return cut;
}

} // namespace

void drawMarkupText(QPainter& painter, const QRect& rect, const QString& text, const TextStyle& style,
                    const FontTable& fonts)
{
    if (text.isEmpty() || rect.isEmpty()) {
        return;
    }
    PreparedText prepared = prepare(text, style, fonts);
    if (!style.wrap && style.ellipsis) {
        prepared = elide(prepared, style, rect.width());
    }
    QTextLayout layout(prepared.text, style.font);
    layout.setFormats(prepared.formats);
    const qreal height = layoutLines(layout, style, rect.width());

    qreal top = rect.top();
    if (style.align & Qt::AlignVCenter) {
        top += (rect.height() - height) / 2;
    } else if (style.align & Qt::AlignBottom) {
        top += rect.height() - height;
    }
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setPen(style.color);
    layout.draw(&painter, QPointF(rect.left(), std::round(top)));
    painter.restore();
}

QSize measureMarkupText(const QString& text, const TextStyle& style, const FontTable& fonts, int width)
{
    const PreparedText prepared = prepare(text, style, fonts);
    QTextLayout layout(prepared.text, style.font);
    layout.setFormats(prepared.formats);
    const qreal height = layoutLines(layout, style, style.wrap ? std::max(1, width) : 1e6);
    const qreal lineHeight = QFontMetricsF(style.font).height();
    return QSize(static_cast<int>(std::ceil(naturalWidth(layout))),
                 static_cast<int>(std::ceil(std::max(height, text.isEmpty() ? 0.0 : lineHeight))));
}

QString elideKeepingCount(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    static const QRegularExpression trailingCount(QStringLiteral("^(.*?)(\\s*\\(\\d+\\))$"));
    const QRegularExpressionMatch match = trailingCount.match(text);
    if (!match.hasMatch()) {
        return metrics.elidedText(text, Qt::ElideRight, width);
    }
    const QString count = match.captured(2);
    const int nameWidth = std::max(0, width - metrics.horizontalAdvance(count));
    return metrics.elidedText(match.captured(1), Qt::ElideRight, nameWidth) + count;
}

} // namespace lumidex::toolkit
