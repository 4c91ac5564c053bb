// The look that the records shown as text in the preview pane's "PreviewEdit" share with the
// note: a large bold title, small grey labelled lines under it, then the body, all set in from
// the box's edges; a deleted record in the deleted colour. Values are shown as they stand.
#pragma once

#include <QString>
#include <QTextCursor>

#include <string>

namespace lumidex::toolkit {
class RichEditUI;
} // namespace lumidex::toolkit

namespace lumidex::app {

QString fromUtf8Text(const std::string& text);

// A stored line break of any kind as one paragraph break: QTextCursor makes a CR a break of its
// own, so a CR LF would leave an empty paragraph between the lines.
QString withPlainBreaks(QString text);

// Appends blocks to the end of a box.
class PaneTextWriter
{
public:
    PaneTextWriter(toolkit::RichEditUI& box, bool deleted);

    // The record's title; nothing for an empty one.
    void title(const QString& text);
    // A small grey line "label value"; nothing for an empty value. A label the language file
    // lacks leaves the value alone. The last detail before the body or a heading keeps room under it.
    void detail(const std::string& label, const QString& value);
    // A heading over lines of their own (the invitees of an event).
    void heading(const std::string& text);
    // The body: the note's text, an event's notes, a document's text.
    void body(const QString& text);

private:
    void add(const QString& text, qreal top, qreal bottom, const QTextCharFormat& characters);

    QTextCursor m_cursor;
    bool m_firstBlock;
    bool m_deleted;
    qreal m_fontSize;
};

} // namespace lumidex::app
