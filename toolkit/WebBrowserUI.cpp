// The HTML view on QTextBrowser and Qt's print support.
#include "toolkit/WebBrowserUI.h"

#include "toolkit/GuiThread.h"

#include <QContextMenuEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <memory>
#include <utility>
#include <vector>

namespace lumidex::toolkit {

WebBrowserUI::WebBrowserUI(QWidget* parent)
    : QTextBrowser(parent)
    , Control(static_cast<QWidget&>(*this))
{
    setFrameShape(QFrame::NoFrame);
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == QLatin1String("print")) {
            print();
        } else if (url.isLocalFile() || url.isRelative()) {
            navigate(url.isRelative() ? source().resolved(url).toLocalFile() : url.toLocalFile());
        }
    });
}

bool WebBrowserUI::applyAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("homepage")) {
        navigate(value);
        return true;
    }
    return Control::applyAttribute(name, value);
}

void WebBrowserUI::navigate(const QString& location)
{
    runOnGuiThread(*this, [this, location] {
        m_location = location;
        if (location.isEmpty() || location == QLatin1String("about:blank")) {
            QTextBrowser::clear();
            return;
        }
        const QUrl url =
            location.startsWith(QLatin1String("file:")) ? QUrl(location) : QUrl::fromLocalFile(location);
        setSource(url, QTextDocument::HtmlResource);
    });
}

bool WebBrowserUI::print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    printTo(printer);
    return true;
}

void WebBrowserUI::printTo(QPrinter& printer) const
{
    // A page's own print button belongs on the screen, not on the paper.
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    std::vector<std::pair<int, int>> printLinks;
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator part = block.begin(); !part.atEnd(); ++part) {
            const QTextFragment fragment = part.fragment();
            if (QUrl(fragment.charFormat().anchorHref()).scheme() == QLatin1String("print")) {
                printLinks.emplace_back(fragment.position(), fragment.position() + fragment.length());
            }
        }
    }
    for (auto link = printLinks.rbegin(); link != printLinks.rend(); ++link) {
        QTextCursor cursor(copy.get());
        cursor.setPosition(link->first);
        cursor.setPosition(link->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    copy->print(&printer);
}

void WebBrowserUI::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

} // namespace lumidex::toolkit
