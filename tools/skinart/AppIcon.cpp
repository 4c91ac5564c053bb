// iconart FOLDER: draws the program's icon for the desktop's icon theme, once as lumidex.svg
// and once as lumidex-SIZE.png for each size a theme keeps, from the same painting so the two
// never drift apart. The picture is the skin's logo on a tile of the brand blue: a phone with
// a green "recover" arrow in front of it.
#include "Art.h"

#include <QDir>
#include <QGuiApplication>
#include <QSvgGenerator>

#include <array>
#include <cstdio>

namespace {

constexpr qreal designSize = 256;
constexpr std::array pngSizes {16, 22, 24, 32, 48, 64, 128, 256};

// Paints the icon into a square of designSize; the painter's transform scales it.
void paintIcon(QPainter& painter)
{
    using namespace skinart;
    prepare(painter);
    roundedBox(painter, QRectF(16, 16, 224, 224), 48, palette::blue);
    drawPhone(painter, QRectF(32, 28, 168, 200), Qt::white, palette::blueDeep);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::blue);
    painter.drawEllipse(QRectF(124, 124, 112, 112));
    painter.setBrush(palette::green);
    painter.drawEllipse(QRectF(136, 136, 88, 88));
    painter.setPen(glyphPen(Qt::white, 12));
    painter.drawLine(QPointF(180, 156), QPointF(180, 204));
    painter.drawLine(QPointF(180, 204), QPointF(162, 186));
    painter.drawLine(QPointF(180, 204), QPointF(198, 186));
}

bool writeSvg(const QString& path)
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(designSize, designSize));
    svg.setViewBox(QRectF(0, 0, designSize, designSize));
    svg.setTitle(QStringLiteral("Lumidex"));
    QPainter painter;
    if (!painter.begin(&svg)) {
        return false;
    }
    paintIcon(painter);
    return painter.end();
}

bool writePng(const QString& path, int size)
{
    QImage image = skinart::blankImage(size, size);
    QPainter painter(&image);
    painter.scale(size / designSize, size / designSize);
    paintIcon(painter);
    painter.end();
    return image.save(path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: iconart FOLDER\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    bool written = QDir().mkpath(folder) && writeSvg(folder + QStringLiteral("/lumidex.svg"));
    for (const int size : pngSizes) {
        written = written && writePng(folder + QStringLiteral("/lumidex-%1.png").arg(size), size);
    }
    if (!written) {
        std::fprintf(stderr, "iconart: cannot write the icon into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
