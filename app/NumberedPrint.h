// Printing the print window's page with its number under each page. The page view is a
// QTextBrowser, whose engine knows no page counters in styles, so the numbers are drawn here.
#pragma once

#include <QString>

#include <functional>

class QPrinter;
class QTextDocument;

namespace lumidex::app {

// Lays `document` out on the printer's pages as it is laid out on the screen (scaled to the
// printer's resolution), with a footer line from `footer` (page, pages; both from 1) at the
// bottom right of each page. Links to "print:" (a page's own print button) are left out. Returns
// the number of pages printed; 0 when the printer could not be opened.
int printNumberedPages(const QTextDocument& document, QPrinter& printer,
                       const std::function<QString(int page, int pages)>& footer);

} // namespace lumidex::app
