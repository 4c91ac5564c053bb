// The rich-text box on QTextEdit.
#include "toolkit/RichEditUI.h"

#include "toolkit/GuiThread.h"

#include <QImageReader>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace lumidex::toolkit {

RichEditUI::RichEditUI(QWidget* parent)
    : QTextEdit(parent)
    , Control(static_cast<QWidget&>(*this))
{
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

bool RichEditUI::applyAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("text")) {
        QTextEdit::setPlainText(value);
    }
    return Control::applyAttribute(name, value);
}

void RichEditUI::applyText(const QString& text)
{
    QTextEdit::setPlainText(text);
    Control::applyText(text);
}

void RichEditUI::appendText(const QString& text, const QColor& color)
{
    runOnGuiThread(*this, [this, text, color] {
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        QTextCharFormat format;
        format.setFont(Control::font());
        format.setForeground(color.isValid() ? color : look().textColor);
        cursor.insertText(text, format);
    });
}

QSize RichEditUI::insertPicture(const QString& path)
{
    QImageReader reader(path);
    return insertPicture(reader.read());
}

QSize RichEditUI::insertPicture(const QImage& picture)
{
    if (picture.isNull()) {
        return QSize();
    }
    // A fresh name for every insertion: the same file may hold another picture by now.
    const QUrl name(QStringLiteral("picture:%1").arg(++m_pictureCount));
    document()->addResource(QTextDocument::ImageResource, name, picture);
    QTextImageFormat format;
    format.setName(name.toString());
    QSize shown = picture.size();
    const int room = std::max(16, viewport()->width() - 2 * static_cast<int>(document()->documentMargin()));
    if (shown.width() > room) {
        shown = shown.scaled(room, shown.height() * room / std::max(1, shown.width()), Qt::KeepAspectRatio);
    }
    format.setWidth(shown.width());
    format.setHeight(shown.height());
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertImage(format);
    return shown;
}

void RichEditUI::clearContent()
{
    runOnGuiThread(*this, [this] { QTextEdit::clear(); });
}

void RichEditUI::lookChanged()
{
    QTextEdit::setFont(Control::font());
    QPalette colors = palette();
    colors.setColor(QPalette::Text, look().textColor);
    colors.setColor(QPalette::Base, look().bkColor.isValid() ? look().bkColor : QColor(Qt::white));
    setPalette(colors);
    update();
}

} // namespace lumidex::toolkit
