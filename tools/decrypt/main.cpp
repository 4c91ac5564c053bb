// tool: decrypts an encrypted iPhone backup for Lumidex.
//
//   tool BACKUP_DIR OUTPUT_DIR       the password is the first line of standard input
//
// Writes every stored file decrypted into OUTPUT_DIR under its hashed name, and the readable
// Manifest.db beside them. Prints "Count: n" as files are handled; exits 0 when done, 2 after
// "Wrong password", 1 after "Error: …". The password never appears on the command line, where
// every local user could read it.
#include "tools/decrypt/DecryptionRun.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

namespace {

// Far more than any password field takes; a longer first line is refused, not read without end.
constexpr std::size_t maximumPasswordLength = 64 * 1024;

// The first line of standard input without its line feed; nullopt when it is too long.
std::optional<std::string> readPassword()
{
    std::string password;
    for (int letter = std::getchar(); letter != EOF && letter != '\n'; letter = std::getchar()) {
        if (password.size() == maximumPasswordLength) {
            return std::nullopt;
        }
        password += static_cast<char>(letter);
    }
    return password;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    using namespace lumidex::decrypt;
    ProgressLines progress(stdout);
    if (argumentCount != 3) {
        std::fputs("usage: tool BACKUP_DIR OUTPUT_DIR  (password on the first line of standard input)\n",
                   stderr);
        progress.line("Error: expected a backup folder and an output folder");
        return exitError;
    }
    const auto password = readPassword();
    if (!password) {
        progress.line("Error: the password line is too long");
        return exitError;
    }
    try {
        return runDecryption(arguments[1], arguments[2], *password, progress);
    } catch (const std::exception& error) {
        progress.line(std::string("Error: ") + error.what());
        return exitError;
    }
}
