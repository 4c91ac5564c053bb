// An HTML view of local files that can also print them. A link to "print:" on a page opens the
// print dialog, so a page can offer its own print button. No context menu.
#pragma once

#include "toolkit/Control.h"

#include <QTextBrowser>

class QPrinter;

namespace lumidex::toolkit {

class WebBrowserUI : public QTextBrowser, public Control
{
public:
    explicit WebBrowserUI(QWidget* parent = nullptr);

    using Control::font;
    using Control::isEnabled;
    using Control::isVisible;
    using Control::setEnabled;
    using Control::setText;
    using Control::setToolTip;
    using Control::setVisible;
    using Control::startTimer;

    bool applyAttribute(const QString& name, const QString& value) override;

    // Shows a page: "about:blank" empties the view; anything else is a local file path or a
    // file: URL. Safe from any thread.
    void navigate(const QString& location);
    QString location() const { return m_location; }

    // Asks for a printer and prints the page; false when the user cancelled.
    bool print();
    // Prints the page to `printer` without asking (tests print to a PDF file). Links to "print:"
    // are left out: they are the page's own print button.
    void printTo(QPrinter& printer) const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString m_location;
};

} // namespace lumidex::toolkit
