/*
 * Formats a printf-style diagnostic into a string, turns every control byte except newline into
 * "?", and writes the result to standard error. A process-wide atomic switch, which starts on, can
 * silence these lines.
 */
#include "device/DeviceDiagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace lumidex {

namespace {

std::atomic<bool> diagnosticsShown {true};

} // namespace

void setDeviceDiagnosticsShown(bool shown)
{
    diagnosticsShown = shown;
}

void deviceDiagnostic(const char* format, ...)
{
    if (!diagnosticsShown) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    // This first call only measures the length. A negative length leaves a one-byte buffer, so the
    // line written is empty.
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string line(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
    std::vsnprintf(line.data(), line.size(), format, arguments);
    va_end(arguments);
    line.pop_back();
    // Paths and texts come from the device: no control character of theirs reaches a terminal.
    for (char& byte : line) {
        const auto value = static_cast<unsigned char>(byte);
        // The newline is kept because the format carries its own line end. DEL and other C0 bytes
        // become "?", and bytes from 0x80 up pass unchanged.
        if ((value < 0x20 && byte != '\n') || value == 0x7F) {
            byte = '?';
        }
    }
    std::fputs(line.c_str(), stderr);
}

} // namespace lumidex
