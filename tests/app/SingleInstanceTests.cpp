// One copy per user: a second copy finds the first and asks it to bring its window forward; a
// copy that ended, crashed or left its socket behind frees the place for the next.
#include "app/SingleInstance.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "tests/app/ShellTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace lumidex::app {
namespace {

using testing::runPendingEvents;
using testing::TestProgram;

// Runs events until `done` holds or five seconds have passed.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// The listener is set up and the window minimized before the second copy starts, so a window that
// is no longer minimized can only come from the second copy's request reaching the callback.
TEST(SingleInstances, ASecondCopyAsksTheFirstToShowItsWindow)
{
    TestProgram program;
    program.copyShippedLanguages();
    SingleInstance first(program.folder());
    ASSERT_TRUE(first.isFirst());
    const auto window = testing::showMainWindow(program.texts());
    first.listen([&window] { window->bringForward(); });
    window->showMinimized();
    runPendingEvents();
    ASSERT_TRUE(window->isMinimized());

    // The second copy is made on the same folder while the first still holds it, so it must find
    // the first and not take its place.
    const SingleInstance second(program.folder());
    EXPECT_FALSE(second.isFirst());
    EXPECT_TRUE(second.askFirstToShowItsWindow());
    // The request is handled on this thread, so waitFor must pump events before the first copy's
    // callback can un-minimize the window.
    EXPECT_TRUE(waitFor([&window] { return !window->isMinimized(); }));
    EXPECT_TRUE(window->isVisible());
}

TEST(SingleInstances, EveryLaterStartIsHeard)
{
    TestProgram program;
    SingleInstance first(program.folder());
    int requests = 0;
    first.listen([&requests] { ++requests; });
    // Each later copy is destroyed at the end of its pass; requests must equal start, so every
    // start is counted exactly once, with none dropped and none counted twice.
    for (int start = 1; start <= 3; ++start) {
        const SingleInstance later(program.folder());
        ASSERT_TRUE(later.askFirstToShowItsWindow());
        EXPECT_TRUE(waitFor([&] { return requests == start; })) << start;
    }
}

TEST(SingleInstances, WhenTheFirstCopyEndsTheNextStartIsTheFirst)
{
    TestProgram program;
    // The socket file is instanceName plus ".socket" inside the folder handed to SingleInstance.
    const std::string socket = program / (std::string(SingleInstance::instanceName) + ".socket");
    {
        SingleInstance first(program.folder());
        first.listen([] {});
        EXPECT_TRUE(platform::pathExists(socket));
    }
    // Leaving the scope destroys the first copy, which must remove its socket so that the next
    // start can become first.
    EXPECT_FALSE(platform::pathExists(socket));
    const SingleInstance next(program.folder());
    EXPECT_TRUE(next.isFirst());
}

TEST(SingleInstances, ASocketLeftByACrashedCopyIsReplaced)
{
    TestProgram program;
    // A plain file with arbitrary bytes stands where the socket would be; the first copy must
    // still claim the place and answer requests.
    fixtures::writeFile(program / (std::string(SingleInstance::instanceName) + ".socket"), "left over");
    SingleInstance first(program.folder());
    ASSERT_TRUE(first.isFirst());
    bool asked = false;
    first.listen([&asked] { asked = true; });
    const SingleInstance second(program.folder());
    EXPECT_TRUE(second.askFirstToShowItsWindow());
    EXPECT_TRUE(waitFor([&asked] { return asked; }));
}

TEST(SingleInstances, AFirstCopyThatDoesNotListenLeavesTheSecondUnanswered)
{
    TestProgram program;
    const SingleInstance first(program.folder());
    const SingleInstance second(program.folder());
    ASSERT_FALSE(second.isFirst());
    QElapsedTimer clock;
    clock.start();
    // Without a listen() call the ask runs out its 300 ms timeout and fails; 250 leaves room for
    // timer slack. The first copy asking itself also fails.
    EXPECT_FALSE(second.askFirstToShowItsWindow(300));
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_FALSE(first.askFirstToShowItsWindow(300));
}

TEST(SingleInstances, WithoutAUsableRuntimeFolderEveryCopyRuns)
{
    TestProgram program;
    ::testing::internal::CaptureStderr();
    // An empty folder and a folder that does not exist both leave every copy first, and each case
    // writes its own reason to stderr.
    const SingleInstance none("");
    const SingleInstance missing(program / "no/such/folder");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(none.isFirst());
    EXPECT_TRUE(missing.isFirst());
    EXPECT_NE(said.find("no private runtime folder"), std::string::npos) << said;
    EXPECT_NE(said.find("No such file or directory"), std::string::npos) << said;
    // With no socket to reach, asking fails within its 100 ms.
    EXPECT_FALSE(missing.askFirstToShowItsWindow(100));
}

} // namespace
} // namespace lumidex::app
