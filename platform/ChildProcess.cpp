// posix_spawn with file actions: no shell parses the arguments, and the pipes' own ends never
// leak into the child (they are made close-on-exec).
#include "platform/ChildProcess.h"

#include "platform/SecretMemory.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace lumidex::platform {

namespace {

ChildExit exitOf(int status)
{
    if (WIFSIGNALED(status)) {
        return {true, WTERMSIG(status)};
    }
    return {false, WIFEXITED(status) ? WEXITSTATUS(status) : 0};
}

// Writes without letting a reader that has gone raise SIGPIPE in this process: the signal is
// blocked on this thread for the write and a pending one is taken back. Returns write()'s answer.
ssize_t writeWithoutSigpipe(int descriptor, const char* data, std::size_t size)
{
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = ::write(descriptor, data, size);
    const int writeError = errno;
    if (written < 0 && writeError == EPIPE) {
        const timespec noWait {};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) { }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = writeError;
    return written;
}

void closeDescriptor(int& descriptor)
{
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

} // namespace

ChildProcess::~ChildProcess()
{
    if (m_processId > 0 && !m_exit) {
        endNow();
    }
    closeInput();
    closeDescriptor(m_outputPipe);
}

std::int32_t ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                                 std::string input)
{
    int inputPipe[2];
    int outputPipe[2];
    if (::pipe2(inputPipe, O_CLOEXEC) != 0) {
        return errno;
    }
    if (::pipe2(outputPipe, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(inputPipe[0]);
        ::close(inputPipe[1]);
        return error;
    }
    std::vector<std::string> argumentTexts = {program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argumentPointers;
    for (std::string& text : argumentTexts) {
        argumentPointers.push_back(text.data());
    }
    argumentPointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDERR_FILENO);
    // The command line's interrupt watch blocks SIGINT and SIGTERM in every thread; the child
    // must not inherit that, or it could not be asked to end.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, program.c_str(), &actions, &attributes, argumentPointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(inputPipe[0]);
    ::close(outputPipe[1]);
    if (spawned != 0) {
        ::close(inputPipe[1]);
        ::close(outputPipe[0]);
        return spawned;
    }
    m_processId = child;
    m_exit.reset();
    m_inputPipe = inputPipe[1];
    m_outputPipe = outputPipe[0];
    ::fcntl(m_inputPipe, F_SETFL, ::fcntl(m_inputPipe, F_GETFL) | O_NONBLOCK);
    m_input = std::move(input);
    m_inputWritten = 0;
    writePendingInput();
    return 0;
}

void ChildProcess::writePendingInput()
{
    while (m_inputPipe >= 0 && m_inputWritten < m_input.size()) {
        const ssize_t written = writeWithoutSigpipe(m_inputPipe, m_input.data() + m_inputWritten,
                                                    m_input.size() - m_inputWritten);
        if (written > 0) {
            m_inputWritten += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            return; // the pipe is full: the rest goes when it has room
        } else {
            break; // the child closed its input: what it has not read is not wanted
        }
    }
    closeInput();
}

void ChildProcess::closeInput()
{
    closeDescriptor(m_inputPipe);
    // The input may be a secret: it is not kept once handed over.
    eraseSecret(m_input);
}

bool ChildProcess::readOutput(std::string& output, int timeoutMs)
{
    if (m_outputPipe < 0) {
        return false;
    }
    pollfd pipes[2] = {{m_outputPipe, POLLIN, 0}, {m_inputPipe, POLLOUT, 0}};
    const nfds_t count = m_inputPipe >= 0 ? 2 : 1;
    const int ready = ::poll(pipes, count, timeoutMs);
    if (ready < 0) {
        return errno == EINTR;
    }
    if (count == 2 && pipes[1].revents != 0) {
        writePendingInput();
    }
    if (pipes[0].revents == 0) {
        return true;
    }
    char buffer[4096];
    const ssize_t read = ::read(m_outputPipe, buffer, sizeof buffer);
    if (read > 0) {
        output.append(buffer, static_cast<std::size_t>(read));
        return true;
    }
    if (read < 0 && errno == EINTR) {
        return true;
    }
    closeDescriptor(m_outputPipe);
    return false;
}

std::optional<ChildExit> ChildProcess::poll()
{
    if (m_exit || m_processId <= 0) {
        return m_exit;
    }
    int status = 0;
    const pid_t reaped = ::waitpid(m_processId, &status, WNOHANG);
    if (reaped == m_processId) {
        m_exit = exitOf(status);
    }
    return m_exit;
}

ChildExit ChildProcess::endNow(int graceMs)
{
    closeInput();
    if (poll()) {
        return *m_exit;
    }
    ::kill(m_processId, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    while (!poll() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!m_exit) {
        ::kill(m_processId, SIGKILL);
        int status = 0;
        while (::waitpid(m_processId, &status, 0) < 0 && errno == EINTR) { }
        m_exit = exitOf(status);
    }
    return *m_exit;
}

} // namespace lumidex::platform
