#include "device/DeviceDiagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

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
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

} // namespace lumidex
