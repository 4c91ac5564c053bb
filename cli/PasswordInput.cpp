// Reads the line byte by byte straight from the descriptor, so nothing after it is taken from
// standard input, and waits with poll so that Ctrl-C (handled by the interrupt watch on a
// thread of its own) ends a prompt that nobody answers.
#include "cli/PasswordInput.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace lumidex::cli {

namespace {

constexpr std::size_t longestPassword = 64 * 1024;

enum class LineRead
{
    Read,
    Failed,
    Overlong,
    Interrupted
};

LineRead readLine(int descriptor, std::string& line, const std::function<bool()>& interrupted)
{
    line.clear();
    for (;;) {
        if (interrupted()) {
            return LineRead::Interrupted;
        }
        pollfd input {descriptor, POLLIN, 0};
        const int ready = ::poll(&input, 1, 100);
        if (ready < 0 && errno != EINTR) {
            return LineRead::Failed;
        }
        if (ready <= 0) {
            continue;
        }
        char byte = 0;
        const ssize_t count = ::read(descriptor, &byte, 1);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return LineRead::Failed;
        }
        if (count == 0 || byte == '\n') {
            break;
        }
        if (line.size() == longestPassword) {
            return LineRead::Overlong;
        }
        line += byte;
    }
    if (line.ends_with('\r')) {
        line.pop_back();
    }
    return LineRead::Read;
}

// Switches the terminal's echo off while it lives.
class EchoOff
{
public:
    explicit EchoOff(int terminal)
        : m_terminal(terminal)
        , m_saved(::tcgetattr(terminal, &m_settings) == 0)
    {
        if (m_saved) {
            termios quiet = m_settings;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            quiet.c_lflag |= ECHONL;
            ::tcsetattr(m_terminal, TCSAFLUSH, &quiet);
        }
    }
    ~EchoOff()
    {
        if (m_saved) {
            ::tcsetattr(m_terminal, TCSAFLUSH, &m_settings);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int m_terminal;
    termios m_settings {};
    bool m_saved;
};

} // namespace

bool conflictingPasswordOptions(const ParsedArguments& parsed)
{
    return parsed.value(passwordOption.name) && parsed.hasFlag(passwordStdinOption.name);
}

std::optional<std::string> backupPassword(const ParsedArguments& parsed, bool encrypted,
                                          const std::string& command,
                                          const std::function<bool()>& interrupted)
{
    if (const auto given = parsed.value(passwordOption.name)) {
        return given;
    }
    const bool fromStdin = parsed.hasFlag(passwordStdinOption.name);
    if (!fromStdin && (!encrypted || !::isatty(STDIN_FILENO))) {
        return std::string();
    }
    std::string password;
    LineRead read = LineRead::Failed;
    if (fromStdin) {
        read = readLine(STDIN_FILENO, password, interrupted);
    } else {
        std::fprintf(stderr, "Password of the encrypted backup: ");
        std::fflush(stderr);
        const EchoOff quiet(STDIN_FILENO);
        read = readLine(STDIN_FILENO, password, interrupted);
    }
    switch (read) {
    case LineRead::Read:
        return password;
    case LineRead::Overlong:
        std::fprintf(stderr, "lumidex-cli %s: the password is longer than %zu bytes\n", command.c_str(),
                     longestPassword);
        break;
    case LineRead::Failed:
        std::fprintf(stderr, "lumidex-cli %s: the password could not be read from standard input\n",
                     command.c_str());
        break;
    case LineRead::Interrupted:
        std::fputs("\n", stderr);
        break;
    }
    return std::nullopt;
}

} // namespace lumidex::cli
