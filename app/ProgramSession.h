// The start and the end of the program around its message loop. Start: only one copy runs (a
// second start brings the first copy's window forward and ends), then the main window is made,
// centred and shown. End: the main window goes, the preview players are ended and the preview
// copies of the work folder are deleted.
#pragma once

#include "app/CMainWnd.h"
#include "app/SingleInstance.h"

#include <memory>
#include <string>

namespace lumidex::app {

class LanguageSettings;

// Where the program finds and leaves things; tests give their own.
struct ProgramFolders
{
    std::string helperFolder;  // ends in the separator; the players run from here
    std::string runtimeFolder; // the single-instance lock and socket; empty: no check
    std::string workFolder;    // the per-user work folder with the preview copies; may be empty
    std::string backupRoot;    // where the main window lists backups; may be empty

    // The folders of platform/ProgramPaths.h; standard error is told of any that is not the
    // usual one.
    static ProgramFolders forThisProgram();
};

class ProgramSession
{
public:
    ProgramSession(LanguageSettings& texts, ProgramFolders folders,
                   CMainWnd::UrlOpener openUrl = CMainWnd::openInBrowser);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    // Runs the start-up steps. Returns true when this copy goes on to run its main window, false
    // when another copy runs: that copy was asked to bring its window forward or, when it did
    // not answer, the user was told "Lumidex is running." in an Information box.
    bool start();

    // The main window while the program runs; null before start and after end.
    CMainWnd* mainWindow() const { return m_window.get(); }

    // The end after the message loop. Safe to call more than once.
    void end();

private:
    LanguageSettings& m_texts;
    ProgramFolders m_folders;
    CMainWnd::UrlOpener m_openUrl;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<CMainWnd> m_window;
};

} // namespace lumidex::app
