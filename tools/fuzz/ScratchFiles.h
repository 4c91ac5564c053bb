// Where the fuzz targets put an input for the readers that take a path rather than bytes: a
// folder of the process's own, removed when the process ends normally.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumidex::fuzz {

// The process's scratch folder, made on first use below $TMPDIR, else below /dev/shm (memory,
// so that writing an input per run costs no disk), else below /tmp. Aborts when no folder can
// be made: a run that cannot write its inputs would test nothing.
const std::string& scratchFolder();

// Writes `size` bytes to the file `name` in the scratch folder, replacing it, and returns its
// path. Aborts when the file cannot be written.
std::string writeScratchFile(std::string_view name, const std::uint8_t* data, std::size_t size);

} // namespace lumidex::fuzz
