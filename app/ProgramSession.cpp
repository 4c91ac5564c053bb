// The start-up and end sequences.
#include "app/ProgramSession.h"

#include "app/CMessageBox.h"
#include "app/LanguageSettings.h"
#include "app/PlayerProcesses.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "store/BackupReader.h"

namespace lumidex::app {

ProgramFolders ProgramFolders::forThisProgram()
{
    ProgramFolders folders;
    folders.programFolder = platform::programFolder();
    folders.runtimeFolder = platform::userRuntimeFolder();
    // Without a data folder there is no work folder: nothing is deleted relative to wherever the
    // program happens to run.
    if (const std::string data = platform::applicationDataFolder(); !data.empty()) {
        folders.workFolder = BackupReader::workFolderOf(data);
    }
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
    m_instance = std::make_unique<SingleInstance>(m_folders.runtimeFolder);
    if (!m_instance->isFirst()) {
        if (!m_instance->askFirstToShowItsWindow()) {
            showMessageBox(m_texts, MessageBoxKind::Information, nullptr, std::nullopt,
                           QStringLiteral("Lumidex is running."), 350, 150);
        }
        return false;
    }
    m_window = std::make_unique<CMainWnd>(m_texts, m_openUrl);
    m_window->create();
    m_window->centreOn(nullptr);
    m_window->show();
    m_instance->listen([this] {
        if (m_window) {
            m_window->bringForward();
        }
    });
    return true;
}

void ProgramSession::end()
{
    if (!m_window) {
        return;
    }
    m_window.reset();
    endPlayerProcesses(m_folders.programFolder);
    if (!m_folders.workFolder.empty()) {
        BackupReader::removePreviewCopies(m_folders.workFolder);
    }
}

} // namespace lumidex::app
