// The device link's diagnostic lines. They go to standard error, never to standard output
// (which carries the command line's JSON), and can be silenced.
#pragma once

namespace lumidex {

void setDeviceDiagnosticsShown(bool shown);

// printf-style; one line per call, the format carries its own newline.
void deviceDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace lumidex
