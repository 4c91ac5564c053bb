// One run of the decryption program: reads the keybag of Manifest.plist, derives the password's
// key once, unwraps the class keys, makes the manifest readable in the output folder and decrypts
// every stored file into it, flat under its hashed name, on a pool of threads.
#pragma once

#include "tools/decrypt/ProgressLines.h"

#include <string>
#include <string_view>

namespace lumidex::decrypt {

constexpr int exitSuccess = 0;
constexpr int exitError = 1;
constexpr int exitWrongPassword = 2;

// Returns the exit code; the lines go to `progress`. Nothing in `backupFolder` is written.
// `password` is erased as soon as its key is derived.
int runDecryption(const std::string& backupFolder, const std::string& outputFolder, std::string& password,
                  ProgressLines& progress);

} // namespace lumidex::decrypt
