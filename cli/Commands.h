// The subcommands of lumidex-cli. Each takes the arguments after its name and returns the
// process exit status; 2 means the arguments were wrong (the caller prints the usage text).
#pragma once

#include <string>
#include <vector>

namespace lumidex::cli {

constexpr int exitUsage = 2;

int runDevices(const std::vector<std::string>& arguments);
int runList(const std::vector<std::string>& arguments);
int runManifest(const std::vector<std::string>& arguments);
int runScan(const std::vector<std::string>& arguments);
int runRecover(const std::vector<std::string>& arguments);

} // namespace lumidex::cli
