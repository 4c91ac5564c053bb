// One check of a backup for the whole-backup driver: `lumidex-cli scan --json` and then
// `recover` run on a copy of it under the sanitizer build, and what went wrong: a crash, a
// sanitizer report (memory error, undefined behaviour, leak), a hang past the time limit, an
// unexpected exit status, scan output that is no JSON, a change to the backup, a file written
// outside the output folder, or one outside its category folder in it.
#pragma once

#include <string>
#include <vector>

namespace lumidex::fuzz {

struct Finding
{
    std::string signature; // the same for inputs that show the same fault
    std::string detail;    // the report's first lines
};

struct CheckSetup
{
    std::string cli;            // lumidex-cli of the sanitizer build
    double timeoutSeconds = 60; // per command
};

struct CheckResult
{
    std::vector<Finding> findings;
    std::string scanError;    // standard error of the scan
    std::string recoverError; // standard error of the recover run
};

// Copies the backup at `backup` into `caseFolder` (made afresh), runs scan and recover on the
// copy with their application data and output folder beside it, and reports what went wrong.
CheckResult checkBackup(const CheckSetup& setup, const std::string& backup, const std::string& caseFolder);

} // namespace lumidex::fuzz
