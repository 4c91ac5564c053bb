// tool: decrypts an encrypted iPhone backup for Lumidex.
//
//   tool BACKUP_DIR OUTPUT_DIR       the password is the first line of standard input
//
// Writes every stored file decrypted into OUTPUT_DIR under its hashed name, and the readable
// Manifest.db beside them. Prints "Count: n" as files are handled; exits 0 when done, 2 after
// "Wrong password", 1 after "Error: …". The password never appears on the command line, where
// every local user could read it; it is erased from memory once its key is derived, and the
// program writes no core file.
#include "platform/SecretMemory.h"
#include "tools/decrypt/DecryptionRun.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <unistd.h>

namespace {

// Far more than any password field takes; a longer first line is refused, not read without end.
constexpr std::size_t maximumPasswordLength = 64 * 1024;

// Reads the first line of standard input without its line feed into `password`, whose room is
// taken once so that no copy of a part of it is left behind in freed memory. Reads byte by byte
// from the descriptor: no stdio buffer keeps the line. The line ends at its line feed, at the end
// of the input or where it cannot be read further. False when it is too long.
bool readPassword(std::string& password)
{
    password.reserve(maximumPasswordLength);
    for (;;) {
        char letter = 0;
        const ssize_t count = ::read(STDIN_FILENO, &letter, 1);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0 || letter == '\n') {
            return true;
        }
        if (password.size() == maximumPasswordLength) {
            return false;
        }
        password += letter;
    }
}

// The password is erased when it leaves scope, whatever way the run ends.
class PasswordBuffer
{
public:
    PasswordBuffer() = default;
    ~PasswordBuffer() { lumidex::platform::eraseSecret(text); }
    PasswordBuffer(const PasswordBuffer&) = delete;
    PasswordBuffer& operator=(const PasswordBuffer&) = delete;

    std::string text;
};

} // namespace

int main(int argumentCount, char** arguments)
{
    using namespace lumidex::decrypt;
    ProgressLines progress(stdout);
    // Before the password is read: a crash must not leave it in a core file.
    if (!lumidex::platform::disableCoreDumps()) {
        progress.line("Error: core dumps cannot be switched off");
        return exitError;
    }
    if (argumentCount != 3) {
        std::fputs("usage: tool BACKUP_DIR OUTPUT_DIR  (password on the first line of standard input)\n",
                   stderr);
        progress.line("Error: expected a backup folder and an output folder");
        return exitError;
    }
    PasswordBuffer password;
    if (!readPassword(password.text)) {
        progress.line("Error: the password line is too long");
        return exitError;
    }
    try {
        return runDecryption(arguments[1], arguments[2], password.text, progress);
    } catch (const std::exception& error) {
        progress.line(std::string("Error: ") + error.what());
        return exitError;
    }
}
