// skinart FOLDER: draws the pictures of the skin package into FOLDER at build time.
#include "Art.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // A usage error exits with 2, while failures to create or write exit with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: skinart FOLDER\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // mkpath creates FOLDER and its MessageBox subfolder in one call, and it also succeeds when
    // they already exist.
    if (!QDir().mkpath(folder + QStringLiteral("/MessageBox"))) {
        std::fprintf(stderr, "skinart: cannot create %s\n", argv[1]);
        return 1;
    }
    // The writers run in this order, and the chain stops at the first one that fails.
    const bool written = skinart::writeControls(folder) && skinart::writeMainWnd(folder) &&
        skinart::writeSmallPictures(folder) && skinart::writeAnimations(folder);
    if (!written) {
        std::fprintf(stderr, "skinart: cannot write the pictures into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
