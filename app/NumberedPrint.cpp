// Each page is the document's stretch of one page height, clipped, with a strip kept free
// below it for the footer.
#include "app/NumberedPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <memory>
#include <utility>
#include <vector>

namespace lumidex::app {

namespace {

const QColor footerColour(0x66, 0x66, 0x66);
constexpr qreal footerPointSize = 8;

// The logical vertical DPI of the primary screen, or 96 when there is no screen or it reports
// none. The result divides the printer's DPI below, so it must never be zero.
qreal screenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96;
}

// Deletes the text of every fragment whose link has the scheme "print". All the ranges are
// gathered first, because editing the document while walking its blocks would invalidate the
// iterators.
void removePrintLinks(QTextDocument& document)
{
    std::vector<std::pair<int, int>> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator part = block.begin(); !part.atEnd(); ++part) {
            const QTextFragment fragment = part.fragment();
            if (QUrl(fragment.charFormat().anchorHref()).scheme() == QLatin1String("print")) {
                links.emplace_back(fragment.position(), fragment.position() + fragment.length());
            }
        }
    }
    // The ranges are removed from the last to the first. Cutting text moves every later position,
    // so removing the first range before the last one would make the stored positions of the later
    // ranges point at the wrong text.
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
        QTextCursor cursor(&document);
        cursor.setPosition(link->first);
        cursor.setPosition(link->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

} // namespace

int printNumberedPages(const QTextDocument& document, QPrinter& printer,
                       const std::function<QString(int page, int pages)>& footer)
{
    // Everything is done on a clone, so removing the links and setting a page size never changes
    // the caller's document or its layout on screen.
    const std::unique_ptr<QTextDocument> copy(document.clone());
    removePrintLinks(*copy);
    QPainter painter;
    if (!painter.begin(&printer)) {
        return 0;
    }
    // Pixel sizes in the page's styles keep their proportion to the points.
    const qreal scale = printer.logicalDpiY() / screenDpi();
    QFont footerFont = copy->defaultFont();
    footerFont.setPointSizeF(footerPointSize);
    // The footer strip is two lines of the 8-point footer font high, so there is a blank line
    // between the body and the page number.
    const qreal footerHeight = 2 * QFontMetricsF(footerFont).height();
    // The body is measured in screen units. For example, a 600 DPI printer and a 96 DPI screen
    // give a scale of 6.25, so a page 4960 dots wide lays the document out 793.6 units wide. The
    // footer strip is taken off the height.
    const QSizeF body(printer.width() / scale, printer.height() / scale - footerHeight);
    // A page too small to hold anything once the footer is taken off prints no page at all. The
    // painter is ended first so that the printer is released.
    if (body.width() <= 0 || body.height() <= 0) {
        painter.end();
        return 0;
    }
    copy->setPageSize(body);
    const int pages = copy->pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0) {
            printer.newPage();
        }
        painter.save();
        painter.scale(scale, scale);
        // Page n shows the document's stretch from n × height to (n + 1) × height. The translate
        // moves that stretch to the top of the sheet, and the clip keeps lines of the next stretch
        // out of the footer strip.
        const QRectF shown(0, page * body.height(), body.width(), body.height());
        painter.translate(0, -shown.top());
        painter.setClipRect(shown);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = shown;
        context.palette.setColor(QPalette::Text, Qt::black);
        copy->documentLayout()->draw(&painter, context);
        painter.restore();

        // Unscaled: the painter gives a font its size in the printer's own resolution.
        painter.setFont(footerFont);
        painter.setPen(footerColour);
        // The footer rectangle is in printer dots: it spans the full printer width and starts
        // where the scaled body ends.
        painter.drawText(QRectF(0, body.height() * scale, printer.width(), footerHeight * scale),
                         Qt::AlignRight | Qt::AlignBottom, footer(page + 1, pages));
    }
    painter.end();
    return pages;
}

} // namespace lumidex::app
