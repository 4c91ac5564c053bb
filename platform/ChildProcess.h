// A child program started without a shell: its arguments reach it one by one, whatever blanks or
// quotes they hold. Its standard input is a pipe that we write (and then close); its standard
// output and standard error share one pipe that we read. Whoever starts a child ends and reaps
// it: the destructor does so for a child still running.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex::platform {

// How a child ended.
struct ChildExit
{
    bool signalled = false; // ended by a signal rather than by exiting
    int code = 0;           // the exit code, or the signal's number
};

class ChildProcess
{
public:
    ChildProcess() = default;
    // Ends a child still running (endNow) and closes the pipes.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` (a path, not looked up in PATH) with `arguments` in a process group of its
    // own, with default signal handling and nothing blocked, and `input` waiting to be written to
    // its standard input. Returns 0, or the system's code when the pipes cannot be made or the
    // program cannot be run (a missing file gives ENOENT).
    std::int32_t start(const std::string& program, const std::vector<std::string>& arguments,
                       std::string input);

    // Waits up to `timeoutMs` for output, writing the pending input meanwhile (the input end is
    // closed once all of it is written or the child stops reading). Appends what arrived to
    // `output`. Returns false once the output pipe is closed and drained: the child and
    // everything it started have closed it.
    bool readOutput(std::string& output, int timeoutMs);

    // Reaps the child if it has ended, without waiting. Returns how it ended, or nothing while it
    // runs.
    std::optional<ChildExit> poll();

    // Asks the child to end (SIGTERM), gives it `graceMs` to do so, then kills it (SIGKILL), and
    // reaps it. Returns how it ended. Only our own child is signalled, by its process id, and
    // only while it has not been reaped.
    ChildExit endNow(int graceMs = 500);

    int processId() const { return m_processId; }

private:
    void writePendingInput();
    void closeInput();

    int m_processId = -1;
    int m_inputPipe = -1;
    int m_outputPipe = -1;
    std::string m_input;
    std::size_t m_inputWritten = 0;
    std::optional<ChildExit> m_exit;
};

} // namespace lumidex::platform
