# Precompiled Qt headers for the two window modules, where measurement showed they pay: their
# files spend about half of their compile time parsing Qt's headers (CMainWnd.cpp 4.7 s, 2.2 s
# with them precompiled; 2 cores, -O2 -g). For the other modules a precompiled standard library
# saved only 0.3 to 0.6 s a file, and GCC 12 then reported its known -Warray-bounds false
# positives inside std::string that it otherwise keeps quiet as system-header code, so they
# have none. -DLUMIDEX_PRECOMPILED_HEADERS=OFF turns them off, to check that every file of the
# two modules includes what it uses.
option(LUMIDEX_PRECOMPILED_HEADERS "Precompile the Qt headers of the window modules" ON)
if(NOT LUMIDEX_PRECOMPILED_HEADERS)
    return()
endif()

set(qt_headers
    <QApplication> <QWidget> <QPainter> <QPainterPath> <QString> <QImage> <QMouseEvent> <QKeyEvent>
    <QTimer> <QTextDocument> <QUrl> <QPointer>)
target_precompile_headers(lumidex_toolkit PRIVATE ${qt_headers})
target_precompile_headers(lumidex_app PRIVATE ${qt_headers})
