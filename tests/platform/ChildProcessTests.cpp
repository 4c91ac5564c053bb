// Tests of a child program with piped input and output: input larger than a pipe holds, a child
// that never reads its input, arguments with blanks and quotes, and ending a child that refuses
// SIGTERM.
#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace lumidex::platform {
namespace {

// Everything the child writes until it closes its output.
std::string outputOf(ChildProcess& child)
{
    std::string output;
    while (child.readOutput(output, 1000)) { }
    return output;
}

TEST(ChildProcessTest, InputLargerThanAPipeHoldsIsWrittenWhileTheOutputIsRead)
{
    const std::string input(300 * 1024, 'p');
    ChildProcess child;
    ASSERT_EQ(child.start("/bin/cat", {}, input), 0);
    EXPECT_EQ(outputOf(child), input);
    while (!child.poll()) { }
    EXPECT_EQ(child.poll()->code, 0);
}

TEST(ChildProcessTest, AChildThatNeverReadsItsInputRaisesNoSigpipeHere)
{
    ChildProcess child;
    ASSERT_EQ(child.start("/bin/sh", {"-c", "exec 0<&-; echo done"}, std::string(300 * 1024, 'p')), 0);
    EXPECT_EQ(outputOf(child), "done\n");
    while (!child.poll()) { }
    EXPECT_FALSE(child.poll()->signalled);
}

TEST(ChildProcessTest, ArgumentsArriveAsTheyStandAndStandardErrorIsRead)
{
    ChildProcess child;
    ASSERT_EQ(
        child.start("/bin/sh", {"-c", "printf '[%s]' \"$@\" >&2", "sh", "a b", "\"q\" 'r'", "$HOME;|"}, ""),
        0);
    EXPECT_EQ(outputOf(child), "[a b][\"q\" 'r'][$HOME;|]");
}

TEST(ChildProcessTest, EndingAChildThatIgnoresSigtermKillsAndReapsIt)
{
    ChildProcess child;
    ASSERT_EQ(child.start("/bin/sh", {"-c", "trap '' TERM; echo ready; while :; do sleep 1; done"}, ""), 0);
    std::string output;
    while (output.find("ready") == std::string::npos && child.readOutput(output, 1000)) { }
    const int processId = child.processId();
    const ChildExit exit = child.endNow(100);
    EXPECT_TRUE(exit.signalled);
    EXPECT_EQ(exit.code, SIGKILL);
    EXPECT_NE(::kill(processId, 0), 0) << "reaped: the id names no process, not even a zombie";
    EXPECT_EQ(errno, ESRCH);
}

TEST(ChildProcessTest, AProgramThatCannotRunGivesTheSystemsCode)
{
    ChildProcess child;
    EXPECT_EQ(child.start("/nonexistent/tool", {}, "secret\n"), ENOENT);
}

} // namespace
} // namespace lumidex::platform
