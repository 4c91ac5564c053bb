/*
 * Renders a window as it would sit on a light desk: a canvas 24 pixels wider on each side is
 * filled, a 4-pixel shadow is drawn 4 pixels up and left of the window's corner, and the window's
 * grab is painted on top. saveWindowOnDesk creates the folder first, then writes that image.
 */
#include "tests/app/WindowOnDesk.h"

#include "toolkit/CWndShadow.h"
#include "toolkit/WindowImplBase.h"

#include <QDir>
#include <QPainter>

namespace lumidex::app::testing {

QImage windowOnDesk(toolkit::WindowImplBase& window)
{
    toolkit::CWndShadow shadow;
    shadow.setSize(4);
    shadow.setDarkness(120);
    shadow.setColor(QColor(45, 45, 45));
    const int margin = 24;
    QImage canvas(window.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor(0xE9, 0xEC, 0xF1));
    QPainter painter(&canvas);
    painter.drawImage(QPoint(margin - 4, margin - 4),
                      shadow.render(window.size(), window.frameSpec().cornerRadius));
    painter.drawPixmap(QPoint(margin, margin), window.grab());
    return canvas;
}

bool saveWindowOnDesk(toolkit::WindowImplBase& window, const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    return windowOnDesk(window).save(folder + QLatin1Char('/') + name);
}

} // namespace lumidex::app::testing
