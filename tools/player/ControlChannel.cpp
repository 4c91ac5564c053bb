// Reading the control channel's commands and lines.
#include "tools/player/ControlChannel.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <poll.h>
#include <unistd.h>

namespace lumidex::player {

namespace {

// Seeking beyond a day is no position of a phone's recording; the player clamps to the end anyway.
constexpr double latestSeekSeconds = 86400.0;

std::optional<double> numberIn(std::string_view text)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> sideIn(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > largestFrameSide) {
        return std::nullopt;
    }
    return value;
}

std::optional<ControlCommand> sizeCommand(std::string_view values)
{
    const std::size_t blank = values.find(' ');
    if (blank == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<int> width = sideIn(values.substr(0, blank));
    const std::optional<int> height = sideIn(values.substr(blank + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    ControlCommand command;
    command.kind = ControlCommand::Kind::Size;
    command.width = *width;
    command.height = *height;
    return command;
}

} // namespace

std::optional<ControlCommand> parseControlCommand(std::string_view line)
{
    if (line == "shown") {
        ControlCommand command;
        command.kind = ControlCommand::Kind::Shown;
        return command;
    }
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view name = line.substr(0, blank);
    const std::string_view value = line.substr(blank + 1);
    if (name == "size") {
        return sizeCommand(value);
    }
    ControlCommand command;
    if (name == "pause" && (value == "yes" || value == "no")) {
        command.kind = ControlCommand::Kind::Pause;
        command.paused = value == "yes";
        return command;
    }
    const std::optional<double> number = numberIn(value);
    if (!number) {
        return std::nullopt;
    }
    if (name == "seek" && *number >= 0.0 && *number <= latestSeekSeconds) {
        command.kind = ControlCommand::Kind::Seek;
        command.seconds = *number;
        return command;
    }
    if (name == "volume" && *number >= 0.0 && *number <= 100.0) {
        command.kind = ControlCommand::Kind::Volume;
        command.volume = static_cast<int>(std::lround(*number));
        return command;
    }
    return std::nullopt;
}

bool LineReader::readAvailable(int descriptor)
{
    pollfd wanted {descriptor, POLLIN, 0};
    const int ready = poll(&wanted, 1, 0);
    if (ready == 0) {
        return true;
    }
    if (ready < 0) {
        return errno == EINTR;
    }
    char buffer[512];
    const ssize_t count = read(descriptor, buffer, sizeof buffer);
    if (count < 0) {
        return errno == EINTR || errno == EAGAIN;
    }
    if (count == 0) {
        return false;
    }
    for (ssize_t index = 0; index < count; ++index) {
        const char letter = buffer[index];
        if (letter == '\n') {
            if (m_droppingLine) {
                m_droppingLine = false;
            } else {
                m_pending += '\n';
            }
            continue;
        }
        if (m_droppingLine) {
            continue;
        }
        const std::size_t lineStart = m_pending.rfind('\n');
        const std::size_t lineLength =
            lineStart == std::string::npos ? m_pending.size() : m_pending.size() - lineStart - 1;
        if (lineLength >= longestLine) {
            m_pending.resize(lineStart == std::string::npos ? 0 : lineStart + 1);
            m_droppingLine = true;
            continue;
        }
        m_pending += letter;
    }
    return true;
}

std::optional<std::string> LineReader::nextLine()
{
    const std::size_t end = m_pending.find('\n');
    if (end == std::string::npos) {
        return std::nullopt;
    }
    std::string line = m_pending.substr(0, end);
    m_pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

} // namespace lumidex::player
