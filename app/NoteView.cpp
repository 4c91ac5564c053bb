// The note is laid out as blocks of its own, each with the side margins, so a photo shown in the
// same box later keeps the whole width.
#include "app/NoteView.h"

#include "app/PaneText.h"
#include "app/PreviewColours.h"
#include "app/TextSection.h"
#include "toolkit/RichEditUI.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace lumidex::app {

namespace {

constexpr qreal sideMargin = 12;   // between the text and the box's edges
constexpr qreal titleScale = 1.35; // the title's size against the box's own font
const QColor dateColour(0x8A, 0x96, 0xA6);

QTextBlockFormat blockWithMargins(qreal top, qreal bottom)
{
    QTextBlockFormat block;
    block.setLeftMargin(sideMargin);
    block.setRightMargin(sideMargin);
    block.setTopMargin(top);
    block.setBottomMargin(bottom);
    return block;
}

class NoteWriter
{
public:
    explicit NoteWriter(toolkit::RichEditUI& box)
        : m_cursor(box.document())
        , m_firstBlock(box.document()->isEmpty())
    {
        m_cursor.movePosition(QTextCursor::End);
    }

    void add(const QString& text, const QTextBlockFormat& block, const QTextCharFormat& characters)
    {
        if (m_firstBlock) {
            m_cursor.setBlockFormat(block);
            m_cursor.setBlockCharFormat(characters);
            m_firstBlock = false;
        } else {
            m_cursor.insertBlock(block, characters);
        }
        m_cursor.insertText(text, characters);
    }

private:
    QTextCursor m_cursor;
    bool m_firstBlock;
};

} // namespace

void showNoteView(toolkit::RichEditUI& box, const NoteRecord& note, const TextSection& labels)
{
    const bool deleted = note.isDeleted != 0;
    const QFont font = box.QTextEdit::font();
    NoteWriter writer(box);

    if (!note.title.empty()) {
        QTextCharFormat title;
        title.setFontWeight(QFont::Bold);
        title.setFontPointSize((font.pointSizeF() > 0 ? font.pointSizeF() : 9) * titleScale);
        title.setForeground(deleted ? previewColours::deleted : previewColours::label);
        writer.add(withPlainBreaks(fromUtf8Text(note.title)), blockWithMargins(10, 2), title);
    }
    // The date it was made and its folder, each on a small grey line of its own.
    QTextCharFormat detail;
    detail.setForeground(deleted ? previewColours::deleted : dateColour);
    const auto labelled = [&labels](const char* key, const std::string& value) {
        const std::string label = labels.text(key);
        return label.empty() ? fromUtf8Text(value)
                             : fromUtf8Text(label) + QLatin1Char(' ') + fromUtf8Text(value);
    };
    std::vector<QString> details;
    if (!note.dateText.empty()) {
        details.push_back(labelled("LblNoteDate", note.dateText));
    }
    if (!note.folder.empty()) {
        details.push_back(labelled("LblNoteFolder", note.folder));
    }
    for (std::size_t index = 0; index < details.size(); ++index) {
        writer.add(details[index], blockWithMargins(2, index + 1 == details.size() ? 12 : 0), detail);
    }
    QTextCharFormat body;
    body.setForeground(deleted ? previewColours::deleted : previewColours::value);
    // Each paragraph of the body takes the block's margins; only the sides are set.
    writer.add(withPlainBreaks(fromUtf8Text(note.body)), blockWithMargins(0, 0), body);
}

} // namespace lumidex::app
