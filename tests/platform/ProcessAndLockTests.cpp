// The instance lock, and finding and ending processes by the file they run.
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/InstanceLock.h"
#include "platform/Processes.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace lumidex::platform {
namespace {

using fixtures::TempFolder;

TEST(InstanceLocks, OnlyOneHolderAtATimeAndFreeAgainWhenItGoes)
{
    TempFolder temp;
    const std::string path = temp / "instance.lock";
    auto first = std::make_unique<InstanceLock>(path);
    EXPECT_EQ(first->state(), InstanceLock::State::Held);
    {
        const InstanceLock second(path);
        EXPECT_EQ(second.state(), InstanceLock::State::HeldElsewhere);
    }
    first.reset();
    const InstanceLock third(path);
    EXPECT_EQ(third.state(), InstanceLock::State::Held);

    const InstanceLock nowhere(temp / "missing/folder/instance.lock");
    EXPECT_EQ(nowhere.state(), InstanceLock::State::Unavailable);
    EXPECT_EQ(nowhere.error(), ENOENT);
}

TEST(InstanceLocks, ALockInAChildProcessIsHeldElsewhere)
{
    TempFolder temp;
    const std::string path = temp / "instance.lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const InstanceLock lock(path);
        const char state = lock.state() == InstanceLock::State::Held ? 'H' : 'x';
        (void)!::write(ready[1], &state, 1);
        ::pause();
        ::_exit(0);
    }
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    EXPECT_EQ(state, 'H');
    EXPECT_EQ(InstanceLock(path).state(), InstanceLock::State::HeldElsewhere);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The system drops the lock of a process that was killed.
    EXPECT_EQ(InstanceLock(path).state(), InstanceLock::State::Held);
    ::close(ready[0]);
    ::close(ready[1]);
}

// Starts a copy of `sleep` named as the file at `path`, sleeping for a minute.
pid_t startSleeper(const std::string& path)
{
    EXPECT_EQ(copyFile("/bin/sleep", path), 0);
    ::chmod(path.c_str(), 0755);
    std::string program = path;
    std::string seconds = "60";
    char* arguments[] = {program.data(), seconds.data(), nullptr};
    pid_t child = 0;
    EXPECT_EQ(::posix_spawn(&child, path.c_str(), nullptr, nullptr, arguments, environ), 0);
    return child;
}

// Whether the child has ended; reaps it when it has.
bool endsWithin(pid_t child, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(child, nullptr, WNOHANG) == child) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Processes, AreFoundByTheExactFileTheyRunAndTerminated)
{
    TempFolder temp;
    const pid_t player = startSleeper(temp / "Player");
    const pid_t other = startSleeper(temp / "Player1");
    std::vector<int> found;
    for (int attempt = 0; attempt < 200 && found.empty(); ++attempt) {
        found = processesRunning(temp / "Player");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(found, std::vector<int>({player}));
    EXPECT_TRUE(processesRunning(temp / "Play").empty());
    EXPECT_TRUE(processesRunning("").empty());

    EXPECT_EQ(terminateProcess(player), 0);
    EXPECT_TRUE(endsWithin(player, std::chrono::seconds(5)));
    EXPECT_FALSE(endsWithin(other, std::chrono::milliseconds(50)));
    // A player whose file was replaced while it ran is still found.
    ASSERT_EQ(deleteFile(temp / "Player1"), 0);
    EXPECT_EQ(processesRunning(temp / "Player1"), std::vector<int>({other}));
    EXPECT_EQ(terminateProcess(other), 0);
    EXPECT_TRUE(endsWithin(other, std::chrono::seconds(5)));
    EXPECT_EQ(terminateProcess(0), EINVAL);
}

} // namespace
} // namespace lumidex::platform
