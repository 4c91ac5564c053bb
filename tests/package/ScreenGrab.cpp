// screengrab FILE [SECONDS]: waits until a window has been drawn on the X display, then saves
// the whole screen as FILE. The package test runs it beside the installed program under Xvfb,
// whose empty screen is one colour: a screen of which a tenth differs from its corner pixel,
// and that did not change over half a second, holds a drawn window. Exits with 1 when none
// appeared within SECONDS (default 30); the screen is saved then too, to show what was there.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

double drawnShare(const QImage& screen)
{
    if (screen.isNull()) {
        return 0;
    }
    const QRgb background = screen.pixel(0, 0);
    long long drawn = 0;
    for (int y = 0; y < screen.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            drawn += line[x] != background ? 1 : 0;
        }
    }
    return static_cast<double>(drawn) / (static_cast<double>(screen.width()) * screen.height());
}

QImage grabScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? QImage()
                             : screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: screengrab FILE [SECONDS]\n");
        return 2;
    }
    const int seconds = argc == 3 ? std::atoi(argv[2]) : 30;
    QGuiApplication application(argc, argv);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    QImage previous;
    QImage current = grabScreen();
    bool drawn = false;
    while (!drawn && std::chrono::steady_clock::now() < deadline) {
        QThread::msleep(500);
        previous = current;
        current = grabScreen();
        drawn = drawnShare(current) >= 0.1 && current == previous;
    }
    if (!current.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "screengrab: cannot write %s\n", argv[1]);
        return 1;
    }
    if (!drawn) {
        std::fprintf(stderr, "screengrab: no window was drawn within %d seconds\n", seconds);
        return 1;
    }
    return 0;
}
