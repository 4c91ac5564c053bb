// The HTML view on QTextBrowser and Qt's print support.
#include "toolkit/WebBrowserUI.h"

#include "toolkit/GuiThread.h"

#include <QContextMenuEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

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
    document()->print(&printer);
}

void WebBrowserUI::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

} // namespace lumidex::toolkit
