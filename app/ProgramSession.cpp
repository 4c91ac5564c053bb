// The start-up and end sequences.
#include "app/ProgramSession.h"

#include "app/CMessageBox.h"
#include "app/LanguageSettings.h"
#include "app/PlayerProcesses.h"
#include "platform/ProgramPaths.h"
#include "store/BackupReader.h"

#include <iostream>

namespace lumidex::app {

// Claims a runtime folder under the backup reader's work folder. Any note from the claim goes to
// standard error. An empty runtime path later leaves SingleInstance without a check.
ProgramFolders ProgramFolders::forThisProgram()
{
    const BackupReaderFolders backups = BackupReaderFolders::forCurrentUser();
    ProgramFolders folders;
    folders.helperFolder = platform::helperProgramFolder();
    folders.workFolder = backups.workFolder;
    folders.backupRoot = backups.backupRoot;
    const platform::ClaimedFolder runtime = platform::claimRuntimeFolder(folders.workFolder);
    if (!runtime.note.empty()) {
        std::cerr << "lumidex: " << runtime.note << '\n';
    }
    folders.runtimeFolder = runtime.path;
    return folders;
}

ProgramSession::ProgramSession(LanguageSettings& texts, ProgramFolders folders, CMainWnd::UrlOpener openUrl)
    : m_texts(texts)
    , m_folders(std::move(folders))
    , m_openUrl(std::move(openUrl))
{ }

ProgramSession::~ProgramSession()
{
    end();
}

bool ProgramSession::start()
{
    // The lock is taken before any window exists, so a second copy ends without ever showing one.
    m_instance = std::make_unique<SingleInstance>(m_folders.runtimeFolder);
    if (!m_instance->isFirst()) {
        if (!m_instance->askFirstToShowItsWindow()) {
            showMessageBox(m_texts, MessageBoxKind::Information, nullptr, std::nullopt,
                           QStringLiteral("Lumidex is running."), 350, 150);
        }
        return false;
    }
    m_window = std::make_unique<CMainWnd>(
        m_texts, m_openUrl, BackupReaderFolders {m_folders.workFolder, m_folders.backupRoot, {}});
    m_window->create();
    m_window->centreOn(nullptr);
    m_window->show();
    // Listening starts only once the window is shown. The null check covers a request that arrives
    // after end() has reset the window while the instance still listens.
    m_instance->listen([this] {
        if (m_window) {
            m_window->bringForward();
        }
    });
    return true;
}

void ProgramSession::end()
{
    // No window means start() returned false or end() already ran, so nothing is cleaned up. This
    // is what keeps the destructor's call harmless after an explicit one.
    if (!m_window) {
        return;
    }
    m_window.reset();
    endPlayerProcesses(m_folders.helperFolder);
    if (!m_folders.workFolder.empty()) {
        BackupReader::removePreviewCopies(m_folders.workFolder);
    }
}

} // namespace lumidex::app
