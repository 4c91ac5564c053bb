// The preview pane, headless: the time from selecting a conversation of 20,000 messages to its
// bubbles painted, the rows that have controls and the repaint after scrolling it against a
// short conversation, and the preview copy of a large video against cp with the time it takes
// to stop after Cancel. Targets: the conversation within 300 ms, a scrolled repaint that does
// not grow with the conversation, at least 0.8 times cp's throughput, a stop within 100 ms.
//
//   preview_bench [VIDEO_MIB]   (the size of the video to copy; 1024 by default)
#include "app/CMainWnd.h"
#include "app/LanguageSettings.h"
#include "bench/BenchSupport.h"
#include "platform/Paths.h"
#include "store/BackupReader.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/ListUI.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace lumidex;

std::vector<MessageRecord> conversationOf(int count)
{
    std::vector<MessageRecord> messages;
    messages.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        std::string text = "Message number " + std::to_string(index);
        if (index % 3 == 0) {
            text += ": a longer text that wraps over a few lines of the narrow preview pane, as chats do";
        }
        if (index % 11 == 0) {
            text += "\n\nwith a blank line";
        }
        messages.push_back(MessageRecord {index % 13 == 0, index % 2, index, 1, "2024-05-06 07:08:09",
                                          "+49 170 0000000", "Anna", text});
    }
    return messages;
}

int madeRows(const toolkit::ListUI& list)
{
    int made = 0;
    for (int row = 0; row < list.rowCount(); ++row) {
        made += list.row(row).content != nullptr ? 1 : 0;
    }
    return made;
}

// Milliseconds for showing the conversation until it is painted.
double showMilliseconds(app::CMainWnd& window, const std::vector<MessageRecord>& messages)
{
    QElapsedTimer timer;
    timer.start();
    window.previewPane().showConversation(messages);
    // On view: the rest of the conversation is measured later, while the event loop runs.
    window.repaint();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Milliseconds per scroll step of a page with its repaint, over `steps` steps from the middle.
double scrollMilliseconds(toolkit::ListUI& list, int steps)
{
    QScrollBar* bar = list.findChild<QAbstractScrollArea*>()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    for (int step = 0; step < steps; ++step) {
        bar->setValue(bar->value() + bar->pageStep() / 2);
        list.widget().repaint();
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6 / steps;
}

void writeVideo(const std::string& path, std::uint64_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    std::string chunk(1 << 20, '\0');
    const char header[] = "\0\0\0\x14"
                          "ftypqt  \0\0\0\0qt  ";
    std::copy(std::begin(header), std::end(header) - 1, chunk.begin());
    for (std::uint64_t written = 0; written < bytes; written += chunk.size()) {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        chunk[0] = 'x'; // the header only once
        chunk[1] = 'x';
        chunk[2] = 'x';
        chunk[3] = 'x';
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::uint64_t videoMiB = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string work = bench::makeWorkFolder("preview-bench");
    if (work.empty()) {
        return 1;
    }
    QApplication application(argc, argv);
    std::ostringstream diagnostics;
    app::LanguageSettings texts(platform::programFolder(), diagnostics);
    app::CMainWnd window(
        texts, [](const QString&) {},
        BackupReaderFolders {work, std::string(work) + "/root", std::string(work) + "/tmp"});
    window.create();
    window.show();
    window.find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))->selectItem(1);
    window.findControl(QStringLiteral("iPhoneInfoLayout"))->setVisible(false);
    window.findControl(QStringLiteral("DataListLayout"))->setVisible(true);
    window.previewPane().setMode(true, false);
    QCoreApplication::processEvents();
    auto& list = *window.find<toolkit::ListUI>(QStringLiteral("MessagesList"));

    const std::vector<MessageRecord> shortConversation = conversationOf(20);
    const std::vector<MessageRecord> longConversation = conversationOf(20000);
    const double shortShown = showMilliseconds(window, shortConversation);
    const double shortScroll = scrollMilliseconds(list, 1); // nothing to scroll, a repaint
    double longShown = 0;
    for (int round = 0; round < 3; ++round) {
        longShown = std::max(longShown, showMilliseconds(window, longConversation));
    }
    // The rest of the conversation measured in slices: the whole time and the longest slice.
    QElapsedTimer measuring;
    measuring.start();
    qint64 longestSlice = 0;
    while (!window.previewPane().conversationMeasured() && measuring.elapsed() < 60000) {
        QElapsedTimer slice;
        slice.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        longestSlice = std::max(longestSlice, slice.nsecsElapsed());
    }
    const double measuredMs = static_cast<double>(measuring.nsecsElapsed()) / 1e6;
    const int madeAtTop = madeRows(list);
    const double longScroll = scrollMilliseconds(list, 200);
    std::printf(
        "conversation of %zu messages shown and painted in %.1f ms (target <= 300: %s); of %zu in %.1f ms\n",
        longConversation.size(), longShown, bench::verdict(longShown <= 300), shortConversation.size(),
        shortShown);
    std::printf("the rest measured while the event loop ran: %.0f ms, in slices of at most %.1f ms\n",
                measuredMs, static_cast<double>(longestSlice) / 1e6);
    std::printf("rows with controls: %d at the top, %d after scrolling (of %d)\n", madeAtTop, madeRows(list),
                list.rowCount());
    std::printf("scroll step with repaint: %.2f ms in %zu messages, repaint of %zu messages %.2f ms\n",
                longScroll, longConversation.size(), shortConversation.size(), shortScroll);

    // The preview copy of a large video against cp, and its stop.
    const std::string video = std::string(work) + "/video.mov";
    writeVideo(video, videoMiB << 20);
    // The disk's write-back makes one copy of a gigabyte vary by several times, so both copies
    // take turns, each after a sync and with the other's output gone, and the best of each counts.
    const std::string cpFolder = std::string(work) + "/cp";
    std::string preview;
    std::int32_t copied = 0;
    double cpSeconds = 1e9;
    double copySeconds = 1e9;
    for (int round = 0; round < 3; ++round) {
        std::filesystem::remove_all(cpFolder);
        std::filesystem::create_directories(cpFolder);
        ::sync();
        cpSeconds = std::min(cpSeconds, bench::copyProgramSeconds({video}, cpFolder));
        std::filesystem::remove_all(cpFolder);
        if (!preview.empty()) {
            std::filesystem::remove(preview);
        }
        ::sync();
        const double start = bench::wallSeconds();
        copied = window.backupReader().preparePreviewCopy(video, preview, nullptr);
        copySeconds = std::min(copySeconds, bench::wallSeconds() - start);
    }
    const double mib = static_cast<double>(videoMiB);
    std::printf(
        "preview copy of %.0f MiB: %.2f s (%.0f MiB/s, result %d); cp %.2f s (%.0f MiB/s); ratio %.2f "
        "(target >= 0.8: %s)\n",
        mib, copySeconds, mib / copySeconds, copied, cpSeconds, mib / cpSeconds,
        cpSeconds > 0 ? cpSeconds / copySeconds : 0.0,
        bench::verdict(copied == 0 && cpSeconds / copySeconds >= 0.8));

    std::atomic<bool> cancel {false};
    std::atomic<int> reports {0};
    double stopped = 0;
    std::thread worker([&] {
        window.backupReader().preparePreviewCopy(video, preview, [&](std::int32_t) {
            ++reports;
            return cancel.load() ? 2 : 0;
        });
        stopped = bench::wallSeconds();
    });
    while (reports.load() < static_cast<int>(std::min<std::uint64_t>(200, videoMiB * 8))) {
        std::this_thread::yield();
    }
    const double cancelled = bench::wallSeconds();
    cancel = true;
    worker.join();
    const bool partialLeft = std::filesystem::exists(preview);
    std::printf(
        "stop after Cancel: %.2f ms (target <= 100 with no partial copy left: %s); partial copy left: %s\n",
        (stopped - cancelled) * 1000.0, bench::verdict((stopped - cancelled) * 1000.0 <= 100 && !partialLeft),
        partialLeft ? "yes" : "no");
    window.previewPane().clear();
    std::filesystem::remove_all(work);
    return 0;
}
