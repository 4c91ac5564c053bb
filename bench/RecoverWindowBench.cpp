// The recover window under a flood of details rows: the call history, notes and contacts of a
// large backup (mkbackup --calls 50000 --notes 5000 --contacts 5000 ...), one row per record,
// recovered once by a bare recover run and once by the window, headless. Printed: the CPU time
// of both and what the window adds per row; the longest the GUI thread goes without running its
// event loop during the window's run and the most CPU it spent in such a gap (target: at most
// 50 ms; on a busy machine a gap can be waiting for a processor, which the CPU figure leaves
// out); and a repaint of the details list with every row, scrolled to its middle.
//
//   recover_window_bench BACKUP_FOLDER OUTPUT_FOLDER
#include "app/CRecoverProcessWnd.h"
#include "app/LanguageSettings.h"
#include "bench/BenchSupport.h"
#include "bench/GuiStallWatch.h"
#include "bench/WholeScan.h"
#include "platform/Paths.h"
#include "store/BackupReader.h"
#include "store/ScanRun.h"
#include "toolkit/ListUI.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

namespace {

using namespace lumidex;
namespace fs = std::filesystem;

constexpr ItemKind rowKinds[] = {ItemKind::CallHistory, ItemKind::Notes, ItemKind::Contacts};

RecoverSetup setupFor(const std::string& root, const BackupSummary& summary)
{
    RecoverSetup setup;
    setup.recoverRoot = root;
    setup.templateFolder = platform::programFolder() + "template";
    setup.deviceName = summary.displayName;
    return setup;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: recover_window_bench BACKUP_FOLDER OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string output = argv[2];
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);

    BackupReader reader;
    BackupSummary summary;
    if (reader.readBackupSummary(summary, folder) != 0) {
        std::fprintf(stderr, "recover_window_bench: %s is not a backup folder\n", folder.c_str());
        return 1;
    }
    const std::unique_ptr<ScanRun> wholeScan = bench::scanWholeBackup(reader, summary);
    ScanRun& scan = *wholeScan;
    scan.withStatistics([](CStatisticsObj& statistics) {
        for (const ItemKind kind : allItemKinds) {
            if (const auto category = statistics.findCategory(kind)) {
                statistics.setTicked(*category,
                                     std::find(std::begin(rowKinds), std::end(rowKinds), kind) !=
                                         std::end(rowKinds));
            }
        }
        return 0;
    });

    const std::string bareRoot = output + "/recover-window-bench-bare";
    const std::string windowRoot = output + "/recover-window-bench-window";
    fs::remove_all(bareRoot);
    fs::remove_all(windowRoot);

    std::optional<RecoverRun> bare;
    scan.withStatistics([&](const CStatisticsObj& statistics) {
        bare.emplace(statistics, scan.results(), scan.source(), setupFor(bareRoot, summary),
                     RecoverEvents {});
        return 0;
    });
    if (bare->loadTemplates() != 0) {
        std::fputs("recover_window_bench: the templates beside the program could not be loaded\n", stderr);
        return 1;
    }
    double started = bench::processCpuSeconds();
    bare->start();
    bare->waitUntilFinished();
    const double bareSeconds = bench::processCpuSeconds() - started;
    const RecoverCounts bareCounts = bare->counts();

    std::ostringstream diagnostics;
    app::LanguageSettings texts(platform::programFolder(), diagnostics);
    std::unique_ptr<app::CRecoverProcessWnd> window;
    scan.withStatistics([&](const CStatisticsObj& statistics) {
        window =
            std::make_unique<app::CRecoverProcessWnd>(texts, statistics, scan.results(), scan.source(),
                                                      setupFor(windowRoot, summary), [](const QString&) {});
        return 0;
    });
    window->create(nullptr, 550, 250);

    bench::GuiStallWatch stalls;
    started = bench::processCpuSeconds();
    window->show(); // the run starts as the window comes up
    stalls.start();
    while (!window->endShown()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double windowSeconds = bench::processCpuSeconds() - started;
    stalls.stop();
    const RecoverCounts windowCounts = window->run().counts();

    std::printf("%d details rows (bare run %d): CPU of the bare run %.3f s, of the window %.3f s; the window "
                "adds %.2f us a row\n",
                windowCounts.done, bareCounts.done, bareSeconds, windowSeconds,
                windowCounts.done > 0 ? (windowSeconds - bareSeconds) * 1e6 / windowCounts.done : 0.0);
    std::printf("longest GUI-thread stall during the window's run: %.1f ms; most GUI-thread CPU between two "
                "event-loop runs: %.1f ms (target <= 50: %s)\n",
                stalls.longestGapMilliseconds(), stalls.mostCpuInAGapMilliseconds(),
                bench::verdict(stalls.mostCpuInAGapMilliseconds() <= 50));

    auto* list = window->find<toolkit::ListUI>(QStringLiteral("DetailList"));
    list->setVisible(true);
    QCoreApplication::processEvents();
    for (QScrollBar* bar : list->widget().findChildren<QScrollBar*>()) {
        if (bar->orientation() == Qt::Vertical) {
            bar->setValue(bar->maximum() / 2);
        }
    }
    QCoreApplication::processEvents();
    QElapsedTimer repaint;
    repaint.start();
    for (int round = 0; round < 10; ++round) {
        list->widget().repaint();
    }
    std::printf("repaint of the details list with %d rows, scrolled to the middle: %.2f ms\n",
                list->rowCount(), static_cast<double>(repaint.nsecsElapsed()) / 1e7);
    window.reset();
    fs::remove_all(bareRoot);
    fs::remove_all(windowRoot);
    return 0;
}
