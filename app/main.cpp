// Lumidex, the desktop program: one copy per user shows the main window until it is closed (or
// the program is asked to end), then the end sequence cleans up after it.
#include "app/AboutBox.h"
#include "app/LanguageSettings.h"
#include "app/ProgramSession.h"
#include "app/QtTranslation.h"
#include "platform/InterruptWatch.h"

#include <QApplication>

#include <cstdio>
#include <mutex>
#include <string_view>

namespace {

// Hands Ctrl-C and termination requests from the watch's thread to the message loop, which then
// ends the normal way; a request that comes before the loop exists ends the program at start.
class QuitRelay
{
public:
    void request()
    {
        const std::lock_guard lock(m_mutex);
        m_requested = true;
        if (m_application != nullptr) {
            QMetaObject::invokeMethod(
                m_application, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        }
    }

    // Returns whether an end was asked for already.
    bool attach(QCoreApplication* application)
    {
        const std::lock_guard lock(m_mutex);
        m_application = application;
        return m_requested;
    }

private:
    std::mutex m_mutex;
    QCoreApplication* m_application = nullptr;
    bool m_requested = false;
};

constexpr const char* helpText =
    "usage: lumidex [--version | --help]\n"
    "\n"
    "Lumidex reads the backups of iPhones and iPads and recovers their messages, contacts, calls,\n"
    "notes, photos and more, deleted records among them. It shows one window per user; a second\n"
    "start brings that window forward. lumidex-cli does the same from the command line.\n"
    "\n"
    "  --version   print the version and end\n"
    "  --help      print this text and end\n";

// Answers --version and --help before any window or folder is made; false for a normal start.
bool answeredInformation(int argc, char* argv[], int& exitCode)
{
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--version") {
            std::printf("lumidex %s\n", lumidex::app::programVersion());
            exitCode = 0;
            return true;
        }
        if (argument == "--help" || argument == "-h") {
            std::fputs(helpText, stdout);
            exitCode = 0;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (int exitCode = 0; answeredInformation(argc, argv, exitCode)) {
        return std::fflush(stdout) == 0 ? exitCode : 1;
    }
    QuitRelay quit;
    // Made before any other thread starts, so that only the watch receives the signals.
    const lumidex::platform::InterruptWatch interrupts([&quit] { quit.request(); });

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumidex"));
    int exitCode = 0;
    if (!quit.attach(&application)) {
        const lumidex::app::QtTranslation qtTexts(lumidex::app::getLanguageSettings());
        lumidex::app::ProgramSession session(lumidex::app::getLanguageSettings(),
                                             lumidex::app::ProgramFolders::forThisProgram());
        if (session.start()) {
            exitCode = QApplication::exec();
        }
        session.end();
    }
    quit.attach(nullptr);
    return exitCode;
}
