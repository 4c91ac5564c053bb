// Program folders and main windows for the window tests.
#include "tests/app/ShellTestSupport.h"

#include "app/IniText.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/toolkit/QtTestEnvironment.h"
#include "toolkit/Control.h"

#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>

namespace lumidex::app::testing {

TestProgram::TestProgram()
{
    for (const auto& [variable, folder] :
         {std::pair {"XDG_DATA_HOME", "data"}, std::pair {"XDG_CACHE_HOME", "cache"},
          std::pair {"XDG_CONFIG_HOME", "config"}}) {
        const char* value = std::getenv(variable);
        m_savedVariables.emplace_back(variable, value ? std::optional<std::string>(value) : std::nullopt);
        ::setenv(variable, (m_folder / folder).c_str(), 1);
    }
}

TestProgram::~TestProgram()
{
    for (const auto& [variable, value] : m_savedVariables) {
        if (value) {
            ::setenv(variable.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(variable.c_str());
        }
    }
}

std::string TestProgram::backupRoot() const
{
    return m_folder / "data/Apple Computer/MobileSync/Backup";
}

void TestProgram::writeConfig(std::string_view bytes) const
{
    fixtures::writeFile(m_folder / "config.ini", bytes);
}

void TestProgram::writeLanguage(const std::string& name, std::string_view bytes) const
{
    fixtures::writeFile(m_folder / ("Languages/" + name + ".ini"), bytes);
}

void TestProgram::copyShippedLanguages() const
{
    const std::string bin = fixtures::builtProgram("");
    writeConfig(fixtures::readFile(bin + "config.ini"));
    for (const char* language : {"English", "German"}) {
        writeLanguage(language, fixtures::readFile(bin + "Languages/" + language + ".ini"));
    }
}

LanguageSettings& TestProgram::texts()
{
    if (!m_texts) {
        m_texts = std::make_unique<LanguageSettings>(m_folder.path(), m_diagnostics);
    }
    return *m_texts;
}

std::unique_ptr<CMainWnd> showMainWindow(LanguageSettings& texts, std::vector<QString>* openedUrls)
{
    auto window = std::make_unique<CMainWnd>(texts, [openedUrls](const QString& url) {
        if (openedUrls != nullptr) {
            openedUrls->push_back(url);
        }
    });
    window->create();
    window->show();
    runPendingEvents();
    return window;
}

QString textOf(const toolkit::WindowImplBase& window, const std::string& name)
{
    const toolkit::Control* control = window.findControl(QString::fromStdString(name));
    EXPECT_NE(control, nullptr) << "no control " << name << " in " << window.layoutPath().toStdString();
    return control != nullptr ? control->text() : QStringLiteral("<missing>");
}

std::vector<std::pair<std::string, std::string>> shippedSection(const std::string& file,
                                                                const std::string& section)
{
    const IniDocument document = parseIni(fixtures::readFile(fixtures::builtProgram(file)));
    std::vector<std::pair<std::string, std::string>> entries;
    if (const IniSection* found = document.find(section)) {
        for (const IniEntry& entry : found->entries) {
            entries.emplace_back(entry.key, entry.value);
        }
    }
    return entries;
}

void runPendingEvents()
{
    toolkit::testing::runPendingEvents();
}

bool runEventsUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(60000);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

} // namespace lumidex::app::testing
