// The multiplexer probe: a non-blocking connect to the socket the device library would use.
#include "platform/DeviceMultiplexer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumidex::platform {

namespace {

constexpr const char* defaultSocketPath = "/var/run/usbmuxd";

bool isPortNumber(const std::string& text)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const long port = std::strtol(text.c_str(), nullptr, 10);
    return port >= 1 && port <= 65535;
}

// Connects the non-blocking socket and waits for the outcome; closes it either way.
bool connectsWithin(int descriptor, const sockaddr* address, socklen_t length,
                    std::chrono::milliseconds timeout)
{
    bool connected = false;
    if (::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK) == 0) {
        if (::connect(descriptor, address, length) == 0) {
            connected = true;
        } else if (errno == EINPROGRESS) {
            pollfd watch {descriptor, POLLOUT, 0};
            int error = 0;
            socklen_t errorLength = sizeof error;
            connected = ::poll(&watch, 1, static_cast<int>(timeout.count())) == 1 &&
                ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &errorLength) == 0 && error == 0;
        }
    }
    ::close(descriptor);
    return connected;
}

bool unixSocketReachable(const std::string& path, std::chrono::milliseconds timeout)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return descriptor >= 0 &&
        connectsWithin(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address, timeout);
}

bool tcpReachable(const std::string& host, const std::string& port, std::chrono::milliseconds timeout)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
        return false;
    }
    bool reachable = false;
    for (addrinfo* entry = found; entry && !reachable; entry = entry->ai_next) {
        const int descriptor =
            ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        reachable = descriptor >= 0 && connectsWithin(descriptor, entry->ai_addr, entry->ai_addrlen, timeout);
    }
    ::freeaddrinfo(found);
    return reachable;
}

} // namespace

MultiplexerAddress multiplexerAddress(const char* environmentValue)
{
    MultiplexerAddress address;
    address.socketPath = defaultSocketPath;
    const std::string value = environmentValue ? environmentValue : "";
    if (value.starts_with("UNIX:")) {
        if (value.size() > 5) {
            address.socketPath = value.substr(5);
        }
        return address;
    }
    const auto colon = value.rfind(':');
    if (colon == std::string::npos || colon == 0 || !isPortNumber(value.substr(colon + 1))) {
        return address;
    }
    std::string host = value.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return MultiplexerAddress {host, value.substr(colon + 1), ""};
}

bool isMultiplexerReachable(std::chrono::milliseconds timeout)
{
    const MultiplexerAddress address = multiplexerAddress(std::getenv("USBMUXD_SOCKET_ADDRESS"));
    if (!address.socketPath.empty()) {
        return unixSocketReachable(address.socketPath, timeout);
    }
    return tcpReachable(address.host, address.port, timeout);
}

} // namespace lumidex::platform
