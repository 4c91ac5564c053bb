// What the window tests of the application share: program folders with config.ini and language
// files (written by the test or copied from those the program ships), the LanguageSettings that
// read them, and the main window shown on them.
#pragma once

#include "app/CMainWnd.h"
#include "app/LanguageSettings.h"
#include "tests/fixtures/TempFolder.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace lumidex::app::testing {

// Program folders in a temporary folder. While it lives, the user's data, work and settings
// folders (XDG_DATA_HOME, XDG_CACHE_HOME, XDG_CONFIG_HOME) are its "data", "cache" and "config"
// folders, so the windows find the backups a test puts into backupRoot() and leave the user's
// real folders alone.
class TestProgram
{
public:
    TestProgram();
    ~TestProgram();
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    void writeConfig(std::string_view bytes) const;
    void writeLanguage(const std::string& name, std::string_view bytes) const;
    // config.ini, English.ini and German.ini as the build puts them beside the program.
    void copyShippedLanguages() const;

    // The settings of this folder, read on the first call.
    LanguageSettings& texts();
    // What the settings said about the folder's files.
    std::string diagnostics() const { return m_diagnostics.str(); }
    const std::string& folder() const { return m_folder.path(); }
    // The sync software's backup root below the data folder.
    std::string backupRoot() const;
    std::string operator/(std::string_view name) const { return m_folder / name; }

private:
    fixtures::TempFolder m_folder;
    std::ostringstream m_diagnostics;
    std::unique_ptr<LanguageSettings> m_texts;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_savedVariables;
};

// A main window made from `texts` and shown, with "windowinit" done. The web pages it opens are
// collected in `openedUrls` instead of reaching a browser.
std::unique_ptr<CMainWnd> showMainWindow(LanguageSettings& texts, std::vector<QString>* openedUrls = nullptr);

// The text of the control `name` of `window`; a test failure and "<missing>" when there is none.
QString textOf(const toolkit::WindowImplBase& window, const std::string& name);

// The keys and values of one section of an .ini file of the build (bin/...), in file order.
std::vector<std::pair<std::string, std::string>> shippedSection(const std::string& file,
                                                                const std::string& section);

// Runs the events that are waiting: queued changes, posted messages, close requests.
void runPendingEvents();

// Runs events until `condition` holds, for at most a generous while (a worker thread is being
// waited for); returns whether it came to hold.
bool runEventsUntil(const std::function<bool()>& condition);

} // namespace lumidex::app::testing
