// The preview pane, headless, on movies as an iPhone records them (1080p and 4K H.264): the time
// from selecting one to its first picture on view in the pane, drawn by the real player through
// the shared frame buffer. The copy behind the progress window is part of the time, as it is for
// a user. Five turns each, taken in turns; min, median and max. The target is 500 ms.
//
//   video_preview_bench
#include "app/CMainWnd.h"
#include "app/CPreviewVrtWnd.h"
#include "app/FrameSurface.h"
#include "app/LanguageSettings.h"
#include "app/VideoPanel.h"
#include "bench/BenchSupport.h"
#include "platform/Paths.h"
#include "store/BackupReader.h"
#include "tests/fixtures/RealMedia.h"
#include "tests/fixtures/TempFolder.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/ModalTestHook.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace lumidex;

// The movie's picture, not the black before it.
bool showsMovie(const QImage& picture)
{
    for (int y = 0; y < picture.height(); y += 7) {
        for (int x = 0; x < picture.width(); x += 7) {
            const QColor colour = picture.pixelColor(x, y);
            if (std::max({colour.red(), colour.green(), colour.blue()}) > 60) {
                return true;
            }
        }
    }
    return false;
}

// Previews the file and runs the event loop until its first picture is on view; -1 when none
// comes within 30 s.
double firstPictureMilliseconds(app::CMainWnd& window, const std::string& path, const std::string& name)
{
    app::CPreviewVrtWnd& pane = window.previewPane();
    pane.setMode(true, true);
    toolkit::ModalTestHook::setNextAnswer([](toolkit::WindowImplBase&) {});
    QElapsedTimer timer;
    timer.start();
    pane.previewMedia(path, name);
    double shownMs = -1;
    while (timer.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const app::VideoPanel* panel = pane.videoPanel();
        if (panel != nullptr && showsMovie(panel->surface().picture())) {
            window.repaint();
            shownMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    toolkit::ModalTestHook::reset();
    pane.emptyPane();
    return shownMs;
}

struct Movie
{
    const char* label;
    std::string path;
    std::vector<double> times;
};

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // No sound card needed: the pictures are what is timed.
    ::setenv("LUMIDEX_PLAYER_NULL_OUTPUT", "1", 0);
    fixtures::TempFolder work;
    std::printf("making a 1080p and a 4K H.264 movie (ffmpeg) ...\n");
    std::fflush(stdout);
    std::vector<Movie> movies = {{"1920 x 1080", work / "IMG_1080.MOV", {}},
                                 {"3840 x 2160", work / "IMG_2160.MOV", {}}};
    fixtures::writeFile(movies[0].path, fixtures::makeQuickTimeMovie(3.0, 1920, 1080));
    fixtures::writeFile(movies[1].path, fixtures::makeQuickTimeMovie(3.0, 3840, 2160));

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

    constexpr int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        for (Movie& movie : movies) {
            // Another source each turn, so that every turn copies anew.
            const std::string copy = movie.path + "-" + std::to_string(round);
            std::filesystem::copy_file(movie.path, copy);
            movie.times.push_back(firstPictureMilliseconds(window, copy, "IMG.MOV"));
        }
    }
    for (Movie& movie : movies) {
        std::sort(movie.times.begin(), movie.times.end());
        std::printf("%s movie (%.1f MiB): first picture in the pane in %.0f / %.0f / %.0f ms (min / median / "
                    "max of %d; target <= 500 for the median: %s)\n",
                    movie.label, static_cast<double>(std::filesystem::file_size(movie.path)) / (1 << 20),
                    movie.times.front(), movie.times[movie.times.size() / 2], movie.times.back(), rounds,
                    bench::verdict(movie.times[movie.times.size() / 2] <= 500));
    }
    window.previewPane().clear();
    return 0;
}
