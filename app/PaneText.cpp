// The note-like look of the pane's text records, as blocks of their own, each with the side
// margins, so a photo shown in the same box later keeps the whole width.
#include "app/PaneText.h"

#include "app/PreviewColours.h"
#include "toolkit/RichEditUI.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextDocument>

namespace lumidex::app {

namespace {

constexpr qreal sideMargin = 12;   // between the text and the box's edges
constexpr qreal titleScale = 1.35; // the title's size against the box's own font
const QColor detailColour(0x8A, 0x96, 0xA6);

QTextBlockFormat blockWithMargins(qreal top, qreal bottom)
{
    QTextBlockFormat block;
    block.setLeftMargin(sideMargin);
    block.setRightMargin(sideMargin);
    block.setTopMargin(top);
    block.setBottomMargin(bottom);
    return block;
}

} // namespace

QString fromUtf8Text(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString withPlainBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

PaneTextWriter::PaneTextWriter(toolkit::RichEditUI& box, bool deleted)
    : m_cursor(box.document())
    , m_firstBlock(box.document()->isEmpty())
    , m_deleted(deleted)
{
    const QFont font = box.QTextEdit::font();
    m_fontSize = font.pointSizeF() > 0 ? font.pointSizeF() : 9;
    m_cursor.movePosition(QTextCursor::End);
}

void PaneTextWriter::add(const QString& text, qreal top, qreal bottom, const QTextCharFormat& characters)
{
    const QTextBlockFormat block = blockWithMargins(top, bottom);
    if (m_firstBlock) {
        m_cursor.setBlockFormat(block);
        m_cursor.setBlockCharFormat(characters);
        m_firstBlock = false;
    } else {
        m_cursor.insertBlock(block, characters);
    }
    m_cursor.insertText(text, characters);
}

void PaneTextWriter::title(const QString& text)
{
    if (text.isEmpty()) {
        return;
    }
    QTextCharFormat title;
    title.setFontWeight(QFont::Bold);
    title.setFontPointSize(m_fontSize * titleScale);
    title.setForeground(m_deleted ? previewColours::deleted : previewColours::label);
    add(withPlainBreaks(text), 10, 6, title);
}

void PaneTextWriter::detail(const std::string& label, const QString& value)
{
    if (value.isEmpty()) {
        return;
    }
    QTextCharFormat detail;
    detail.setForeground(m_deleted ? previewColours::deleted : detailColour);
    const QString line = label.empty() ? value : fromUtf8Text(label) + QLatin1Char(' ') + value;
    add(withPlainBreaks(line).replace(QLatin1Char('\n'), QLatin1Char(' ')), 2, 2, detail);
}

void PaneTextWriter::heading(const std::string& text)
{
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    heading.setForeground(m_deleted ? previewColours::deleted : previewColours::label);
    add(fromUtf8Text(text), 12, 2, heading);
}

void PaneTextWriter::body(const QString& text)
{
    if (text.isEmpty()) {
        return;
    }
    QTextCharFormat body;
    body.setForeground(m_deleted ? previewColours::deleted : previewColours::value);
    // Room above the body only: its own paragraphs follow each other as the text has them.
    const QStringList paragraphs = withPlainBreaks(text).split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        add(paragraphs[index], index == 0 ? 12 : 0, 0, body);
    }
}

} // namespace lumidex::app
