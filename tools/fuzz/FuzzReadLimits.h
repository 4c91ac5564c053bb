// The read limits of one fuzz input: far below a scan's, so that an input that runs its
// statements up to a limit (an endless view, rows of huge values) ends well within the time the
// fuzzer gives one input, while every statement is still held to a limit as in a scan.
#pragma once

#include "records/ReadControl.h"

namespace lumidex::fuzz {

inline ReadLimits fuzzReadLimits()
{
    ReadLimits limits;
    limits.vmSteps = 20'000'000;
    limits.rows = 200'000;
    limits.bytes = 64ull << 20;
    limits.valueBytes = 16ull << 20;
    return limits;
}

} // namespace lumidex::fuzz
