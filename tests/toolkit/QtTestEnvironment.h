// Helpers the toolkit tests share: the QApplication they all run in, and a way to let queued
// work run.
#pragma once

#include "toolkit/WindowImplBase.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

namespace lumidex::toolkit::testing {

// Runs the events that are waiting (queued setters, posted close requests, relayouts).
inline void runPendingEvents()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
    }
}

// A window built from a layout of the test package and shown.
std::unique_ptr<WindowImplBase> showWindow(const QString& layout, QSize size = QSize());

} // namespace lumidex::toolkit::testing
