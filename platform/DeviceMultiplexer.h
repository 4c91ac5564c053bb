// Whether the device multiplexer (usbmuxd) can be reached, in place of the check that the
// vendor's mobile-device support is installed on other systems.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace lumidex::platform {

// Where the device library looks for the multiplexer: a TCP host and port or a Unix socket.
struct MultiplexerAddress
{
    std::string host; // empty for a Unix socket
    std::string port;
    std::string socketPath; // empty for TCP
};

// The address as the device library reads it: USBMUXD_SOCKET_ADDRESS "UNIX:path" or
// "HOST:PORT" (the port after the last ':', 1 to 65535; a bracketed IPv6 host is unwrapped);
// an unset or malformed value gives the Unix socket /var/run/usbmuxd.
MultiplexerAddress multiplexerAddress(const char* environmentValue);

// Connects to the multiplexer, waiting at most `timeout`, and closes the connection again.
bool isMultiplexerReachable(std::chrono::milliseconds timeout = std::chrono::milliseconds(500));

} // namespace lumidex::platform
