// The main window on a large backup (mkbackup --media 30000 --messages 500000 --handles 2000
// --calls 50000 ...), headless: the longest the GUI thread goes without running its event loop
// during the scan, the time from choosing each category to its list painted, a repaint of the
// largest list scrolled to its middle against one of a short list, sorting the largest list by
// each of its columns, and the peak memory against lumidex-cli scan of the same backup. Targets:
// no stall above 50 ms, every list within 100 ms, a repaint that does not grow with the list, a
// sort within 150 ms, and at most 1.5 times the command line's memory.
//
//   window_bench BACKUP_FOLDER
#include "app/CMainWnd.h"
#include "app/LanguageSettings.h"
#include "bench/BenchSupport.h"
#include "bench/GuiStallWatch.h"
#include "store/ScanRun.h"
#include "toolkit/ListHeaderUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/TreeUI.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

using namespace lumidex;

// The folder of this program, where the build puts lumidex-cli, config.ini and the languages.
std::string programFolder()
{
    const std::string path = std::filesystem::canonical("/proc/self/exe").string();
    return path.substr(0, path.rfind('/') + 1);
}

// Milliseconds that painting `list` takes where it stands.
double repaintMilliseconds(toolkit::ListUI& list)
{
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < 10; ++round) {
        list.widget().repaint();
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e7;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: window_bench BACKUP_FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string work = bench::makeWorkFolder("window-bench");
    if (work.empty()) {
        return 1;
    }
    // The command line's peak first: a child forked later would start out with the window's
    // memory and count it as its own.
    rusage usage {};
    const std::string cli = programFolder() + "lumidex-cli";
    const bool ran = bench::runQuietly({cli, "scan", folder}, usage);
    const double cliPeak = static_cast<double>(usage.ru_maxrss) / 1024.0;

    QApplication application(argc, argv);
    std::ostringstream diagnostics;
    app::LanguageSettings texts(programFolder(), diagnostics);
    app::CMainWnd window(
        texts, [](const QString&) {},
        BackupReaderFolders {work, std::string(work) + "/root", std::string(work) + "/tmp"});
    window.create();
    window.show();
    QCoreApplication::processEvents();

    BackupSummary summary;
    if (window.backupReader().readBackupSummary(summary, folder) != 0) {
        std::fprintf(stderr, "window_bench: %s is not a backup folder\n", folder.c_str());
        return 1;
    }
    const double baseline = bench::peakResidentMiB();

    bench::GuiStallWatch stalls;
    window.scanPage().setChosenBackup(summary);
    window.scanPage().setNextPassword({});
    const double scanStart = bench::wallSeconds();
    stalls.start();
    window.postMessage(1031, 1);
    while (window.scanPage().run() == nullptr || !window.scanPage().run()->isFinished() ||
           window.findControl(QStringLiteral("ScanToolBar"))->isVisible()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    stalls.stop();
    const double scanSeconds = bench::wallSeconds() - scanStart;
    std::printf("Scan of %s in the window: %.2f s, result %d\n", folder.c_str(), scanSeconds,
                window.scanPage().run()->result());
    std::printf("longest GUI-thread stall during the scan: %.1f ms (target <= 50: %s); most GUI-thread CPU "
                "between two event-loop runs: %.1f ms\n",
                stalls.longestGapMilliseconds(), bench::verdict(stalls.longestGapMilliseconds() <= 50),
                stalls.mostCpuInAGapMilliseconds());

    auto* tree = window.find<toolkit::TreeUI>(QStringLiteral("NodeTree"));
    auto* list = window.find<toolkit::ListUI>(QStringLiteral("DataList"));
    std::printf("%-28s %8s %12s %12s\n", "category", "rows", "filled in ms", "shown in ms");
    double slowest = 0;
    int largestRows = 0;
    toolkit::TreeNode* largest = nullptr;
    toolkit::TreeNode* smallest = nullptr;
    int smallestRows = 0;
    for (toolkit::TreeNode* group : tree->topNodes()) {
        for (toolkit::TreeNode* node : tree->children(group)) {
            if (node->tag == 0 || !node->enabled) {
                continue;
            }
            tree->selectNode(nullptr); // the first category was selected during the scan
            QCoreApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            tree->selectNode(node);
            QCoreApplication::processEvents();
            const double filled = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            window.repaint();
            const double milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            slowest = std::max(slowest, milliseconds);
            std::printf("%-28s %8d %12.1f %12.1f\n", node->text.toStdString().c_str(), list->rowCount(),
                        filled, milliseconds);
            if (list->rowCount() > largestRows) {
                largestRows = list->rowCount();
                largest = node;
            }
            if (smallest == nullptr || list->rowCount() < smallestRows) {
                smallestRows = list->rowCount();
                smallest = node;
            }
        }
    }
    std::printf("slowest category switch: %.1f ms (target <= 100: %s)\n", slowest,
                bench::verdict(slowest <= 100));

    if (largest != nullptr && smallest != nullptr) {
        tree->selectNode(smallest);
        QCoreApplication::processEvents();
        const double shortList = repaintMilliseconds(*list);
        tree->selectNode(largest);
        QCoreApplication::processEvents();
        for (QScrollBar* bar : list->widget().findChildren<QScrollBar*>()) {
            if (bar->orientation() == Qt::Vertical) {
                bar->setValue(bar->maximum() / 2);
            }
        }
        QCoreApplication::processEvents();
        const double longList = repaintMilliseconds(*list);
        std::printf("repaint scrolled to the middle: %d rows %.2f ms, %d rows %.2f ms\n", largestRows,
                    longList, smallestRows, shortList);

        // A click on each title of the largest list, twice (ascending, then descending), timed
        // from the click to the list painted.
        double slowestSort = 0;
        for (int column = 1; column < list->columnCount(); ++column) {
            if (!list->column(column)->isVisible()) {
                continue;
            }
            for (int click = 0; click < 2; ++click) {
                QElapsedTimer timer;
                timer.start();
                list->headerClicked(column);
                list->widget().repaint();
                const double milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
                slowestSort = std::max(slowestSort, milliseconds);
                std::printf("sort %d rows by \"%s\" %s: %.1f ms\n", largestRows,
                            list->column(column)->text().toStdString().c_str(),
                            click == 0 ? "ascending" : "descending", milliseconds);
            }
        }
        std::printf("slowest sort by a column: %.1f ms (target <= 150: %s)\n", slowestSort,
                    bench::verdict(slowestSort <= 150));
    }

    const double peak = bench::peakResidentMiB();
    std::printf("peak memory: window %.0f MiB (%.0f MiB before the scan), lumidex-cli scan %.0f MiB%s; "
                "ratio %.2f (target <= 1.5: %s)\n",
                peak, baseline, cliPeak, ran ? "" : " (did not run)", cliPeak > 0 ? peak / cliPeak : 0.0,
                bench::verdict(cliPeak > 0 && peak / cliPeak <= 1.5));
    window.scanPage().shutDown();
    return 0;
}
