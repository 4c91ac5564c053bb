// The preview pane, headless, on a 12-megapixel HEIC photo as an iPhone takes it (4032 x 3024,
// with its thumbnail and Exif block): the time from selecting it to its thumbnail on view and to
// the picture itself on view, next to the same picture saved as JPEG and shown, and decoded by Qt
// alone. The copy behind the progress window is part of the time, as it is for a user. Best of
// three turns each, taken in turns. The target is the HEIC on view within 300 ms.
//
//   heic_preview_bench
#include "app/CMainWnd.h"
#include "app/CPreviewVrtWnd.h"
#include "app/LanguageSettings.h"
#include "bench/BenchSupport.h"
#include "media/HeifPicture.h"
#include "platform/Paths.h"
#include "store/BackupReader.h"
#include "tests/fixtures/RealMedia.h"
#include "tests/fixtures/TempFolder.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/ModalTestHook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

using namespace lumidex;

struct OnView
{
    double firstMs = -1; // anything of the picture on view
    double wholeMs = -1; // the picture itself on view
};

// Previews the file and runs the event loop until the picture itself is on view.
OnView previewMilliseconds(app::CMainWnd& window, const std::string& path, const std::string& name)
{
    app::CPreviewVrtWnd& pane = window.previewPane();
    pane.setMode(true, true);
    // The progress window of a copy above 64 KiB closes itself when the copy is done.
    toolkit::ModalTestHook::setNextAnswer([](toolkit::WindowImplBase&) {});
    QElapsedTimer timer;
    timer.start();
    pane.previewMedia(path, name);
    OnView view;
    while (timer.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double now = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (view.firstMs < 0 && pane.pictureShown()) {
            window.repaint();
            view.firstMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        }
        if (pane.pictureFinished()) {
            window.repaint();
            view.wholeMs = std::max(now, static_cast<double>(timer.nsecsElapsed()) / 1e6);
            break;
        }
    }
    toolkit::ModalTestHook::reset();
    return view;
}

double milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    fixtures::TempFolder work;
    std::printf("making a 4032 x 3024 HEIC with its thumbnail (x265; this takes a while) ...\n");
    std::fflush(stdout);
    fixtures::PictureOptions options;
    options.width = 4032;
    options.height = 3024;
    options.withThumbnail = true;
    options.withExif = true;
    const std::string heicPath = work / "IMG_0001.HEIC";
    fixtures::writeFile(heicPath, fixtures::makeHeic(options));
    std::string jpeg;
    if (media::heifToJpeg(heicPath, jpeg) != 0) {
        std::fputs("heic_preview_bench: the HEIC could not be saved as JPEG\n", stderr);
        return 1;
    }
    const std::string jpegPath = work / "IMG_0001.JPG";
    fixtures::writeFile(jpegPath, jpeg);

    QApplication application(argc, argv);
    std::ostringstream diagnostics;
    app::LanguageSettings texts(platform::programFolder(), diagnostics);
    app::CMainWnd window(
        texts, [](const QString&) {}, BackupReaderFolders {work / "data", work / "root", work / "tmp"});
    window.create();
    window.show();
    window.find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))->selectItem(1);
    window.findControl(QStringLiteral("iPhoneInfoLayout"))->setVisible(false);
    window.findControl(QStringLiteral("DataListLayout"))->setVisible(true);
    QCoreApplication::processEvents();

    OnView heic {1e9, 1e9};
    OnView asJpeg {1e9, 1e9};
    double heifDecode = 1e9;
    double qtDecode = 1e9;
    for (int round = 0; round < 3; ++round) {
        // Another source each turn, so that every turn copies and decodes anew.
        const std::string heicCopy = work / ("heic-" + std::to_string(round));
        const std::string jpegCopy = work / ("jpeg-" + std::to_string(round));
        std::filesystem::copy_file(heicPath, heicCopy);
        std::filesystem::copy_file(jpegPath, jpegCopy);
        const OnView h = previewMilliseconds(window, heicCopy, "IMG_0001.HEIC");
        const OnView j = previewMilliseconds(window, jpegCopy, "IMG_0001.JPG");
        heic = {std::min(heic.firstMs, h.firstMs), std::min(heic.wholeMs, h.wholeMs)};
        asJpeg = {std::min(asJpeg.firstMs, j.firstMs), std::min(asJpeg.wholeMs, j.wholeMs)};

        QElapsedTimer timer;
        timer.start();
        media::Picture picture;
        media::decodeHeif(heicPath, media::PicturePart::Primary, picture);
        heifDecode = std::min(heifDecode, milliseconds(timer));
        timer.restart();
        QImageReader reader(QString::fromStdString(jpegPath));
        const QImage decoded = reader.read();
        qtDecode = std::min(qtDecode, decoded.isNull() ? 1e9 : milliseconds(timer));
    }
    std::printf("12-megapixel HEIC (%.1f MiB): on view in %.0f ms (its thumbnail; target <= 300: %s), "
                "the picture itself in %.0f ms\n",
                static_cast<double>(std::filesystem::file_size(heicPath)) / (1 << 20), heic.firstMs,
                bench::verdict(heic.firstMs <= 300), heic.wholeMs);
    std::printf("the same picture as JPEG (%.1f MiB): on view in %.0f ms\n",
                static_cast<double>(jpeg.size()) / (1 << 20), asJpeg.wholeMs);
    std::printf("decoding alone: HEIC with libheif %.0f ms, JPEG with Qt %.0f ms\n", heifDecode, qtDecode);
    window.previewPane().clear();
    return 0;
}
