// The start and the end of the program: the start shows the main window centred with the
// language's texts, or brings an earlier copy's window forward and shows nothing itself; the
// end ends the preview players of the program's folder and deletes the preview copies.
#include "app/ProgramSession.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Processes.h"
#include "tests/app/ShellTestSupport.h"
#include "toolkit/ModalTestHook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace lumidex::app {
namespace {

using testing::runPendingEvents;
using testing::TestProgram;
using testing::textOf;
using toolkit::ModalTestHook;

class ProgramSessions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModalTestHook::reset();
        program.copyShippedLanguages();
        platform::createFolderWithParents(program / "runtime");
        platform::createFolderWithParents(program / "work");
    }
    void TearDown() override { ModalTestHook::reset(); }

    ProgramFolders folders()
    {
        return {program.folder() + "/", program / "runtime", program / "work/", program.backupRoot()};
    }

    TestProgram program;
};

TEST_F(ProgramSessions, TheFirstStartShowsTheMainWindowCentredWithTheLanguagesTexts)
{
    ProgramSession session(program.texts(), folders());
    ASSERT_TRUE(session.start());
    runPendingEvents();
    CMainWnd* window = session.mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Lumidex"));
    EXPECT_EQ(window->size(), QSize(1000, 650));
    EXPECT_LE(
        (window->frameGeometry().center() - window->screen()->availableGeometry().center()).manhattanLength(),
        2);
    EXPECT_EQ(textOf(*window, "LblProductName"), QStringLiteral("Lumidex"));
    EXPECT_EQ(textOf(*window, "TxtIosDevice1"), QStringLiteral("Recover from iOS Device"));
    EXPECT_TRUE(window->shadow().isVisible() || !toolkit::CWndShadow::isSupported());
}

TEST_F(ProgramSessions, ASecondStartBringsTheFirstWindowForwardAndShowsNothing)
{
    ProgramSession first(program.texts(), folders());
    ASSERT_TRUE(first.start());
    first.mainWindow()->showMinimized();
    runPendingEvents();

    // Were a box shown after all, this answer would close it instead of leaving it open forever.
    ModalTestHook::setNextAnswer(1);
    ProgramSession second(program.texts(), folders());
    EXPECT_FALSE(second.start());
    EXPECT_EQ(second.mainWindow(), nullptr);
    QElapsedTimer clock;
    clock.start();
    while (first.mainWindow()->isMinimized() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_FALSE(first.mainWindow()->isMinimized());
    EXPECT_TRUE(ModalTestHook::records().empty());
    EXPECT_EQ(ModalTestHook::pendingAnswers(), 1);
}

TEST_F(ProgramSessions, ASecondStartThatGetsNoAnswerSaysTheProgramIsRunning)
{
    // The lock is held, but nobody listens: the first copy is still starting or hangs.
    const SingleInstance holder(program / "runtime");
    ModalTestHook::setNextAnswer(1);
    ProgramSession second(program.texts(), folders());
    EXPECT_FALSE(second.start());
    ASSERT_EQ(ModalTestHook::records().size(), 1u);
    const ModalTestHook::Record& box = ModalTestHook::records().front();
    EXPECT_EQ(box.layout, QStringLiteral("xml\\MessageBox_Information.xml"));
    EXPECT_EQ(box.texts.at(QStringLiteral("message")), QStringLiteral("Lumidex is running."));
    EXPECT_EQ(box.texts.at(QStringLiteral("title")), QStringLiteral("Information"));
}

// Starts a copy of `sleep` at `path`, as an external player would run.
pid_t startPlayer(const std::string& path)
{
    EXPECT_EQ(platform::copyFile("/bin/sleep", path), 0);
    ::chmod(path.c_str(), 0755);
    std::string program = path;
    std::string seconds = "60";
    char* arguments[] = {program.data(), seconds.data(), nullptr};
    pid_t child = 0;
    EXPECT_EQ(::posix_spawn(&child, path.c_str(), nullptr, nullptr, arguments, environ), 0);
    QElapsedTimer clock;
    clock.start();
    while (platform::processesRunning(path).empty() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return child;
}

bool endedWithin(pid_t child, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    do {
        if (::waitpid(child, nullptr, WNOHANG) == child) {
            return true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (clock.elapsed() < milliseconds);
    return false;
}

TEST_F(ProgramSessions, TheEndEndsThePlayersAndDeletesThePreviewCopies)
{
    for (const char* name : {"tmp.jpg", "tmp.wav", "tmp.avi", "notes.txt"}) {
        fixtures::writeFile(program / (std::string("work/") + name), "bytes");
    }
    fixtures::TempFolder elsewhere;
    const pid_t player = startPlayer(program / "Player");
    const pid_t player1 = startPlayer(program / "Player1");
    const pid_t stranger = startPlayer(elsewhere / "Player");

    ProgramSession session(program.texts(), folders());
    ASSERT_TRUE(session.start());
    session.end();
    EXPECT_EQ(session.mainWindow(), nullptr);
    EXPECT_TRUE(endedWithin(player, 5000));
    EXPECT_TRUE(endedWithin(player1, 5000));
    // A player that is not the program's own is left alone.
    EXPECT_FALSE(endedWithin(stranger, 100));
    for (const char* name : {"tmp.jpg", "tmp.wav", "tmp.avi"}) {
        EXPECT_FALSE(platform::pathExists(program / (std::string("work/") + name))) << name;
    }
    EXPECT_TRUE(platform::pathExists(program / "work/notes.txt"));
    ::kill(stranger, SIGKILL);
    ::waitpid(stranger, nullptr, 0);
}

TEST_F(ProgramSessions, ASecondCopyLeavesTheFirstCopysFilesAndPlayersAlone)
{
    const pid_t player = startPlayer(program / "Player");
    ProgramSession first(program.texts(), folders());
    ASSERT_TRUE(first.start());
    // The first copy's preview copy, made after its start cleaned the work folder.
    fixtures::writeFile(program / "work/tmp.jpg", "bytes");
    {
        ProgramSession second(program.texts(), folders());
        EXPECT_FALSE(second.start());
        second.end();
    }
    EXPECT_TRUE(platform::pathExists(program / "work/tmp.jpg"));
    EXPECT_FALSE(endedWithin(player, 100));
    first.end();
    EXPECT_TRUE(endedWithin(player, 5000));
}

} // namespace
} // namespace lumidex::app
